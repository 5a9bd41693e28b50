/*
 * Starts the development service as a Qt console process. The arguments may hand control to the
 * payout desk or to a single command instead; otherwise the service runs until SIGINT or SIGTERM
 * ends the event loop. The event loop has to be chosen before the application object exists, and
 * the service is created after that object, so it is destroyed first.
 */
#include "command_line.h"
#include "dev_command.h"
#include "dev_service.h"
#include "epoll_event_dispatcher.h"
#include "payout_desk.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

// Only async-signal-safe functions may be called in a signal handler. write is one of them, so the
// quit itself is left to the notifier that reads the other end.
void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char **argv) {
    // Qt's own event loop walks every connection on every turn; with
    // TOVI_EVENT_LOOP=qt it is kept (to compare the two).
    if (qgetenv("TOVI_EVENT_LOOP") != "qt") {
        auto *dispatcher = new devserver::EpollEventDispatcher;
        if (dispatcher->is_valid()) {
            // From here Qt owns the dispatcher, which is why only the other branch deletes it.
            QCoreApplication::setEventDispatcher(dispatcher);
        } else {
            delete dispatcher;
        }
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovi-devserver"));

    if (devserver::payout_desk::wanted(QCoreApplication::arguments()))
        return devserver::payout_desk::main(QCoreApplication::arguments());

    devserver::ServiceSettings settings;
    QString message;
    int exit_code = 0;
    if (!devserver::parse_command_line(QCoreApplication::arguments(), &settings, &message, &exit_code)) {
        std::fprintf(exit_code == 0 ? stdout : stderr, "%s\n", qPrintable(message));
        return exit_code;
    }
    if (!settings.command.isEmpty())
        return devserver::run_dev_command(settings);
    if (settings.fast_hash)
        std::fprintf(stderr, "warning: --fast-hash makes password hashes weak; test suites only\n");

    // Ctrl-C and SIGTERM end the event loop, so the service is destroyed
    // normally and writes the boards in play before it goes.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
    }

    devserver::DevService service(settings);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "tovi-devserver: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(service.listening_on()));
    // Output to a pipe is buffered in blocks, so without the flush a script waiting for this line
    // would not see it while the loop runs.
    std::fflush(stdout);
    return app.exec();
}
