#include "command_line.h"
#include "dev_service.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovi-devserver"));

    devserver::ServiceSettings settings;
    QString message;
    int exit_code = 0;
    if (!devserver::parse_command_line(QCoreApplication::arguments(), &settings, &message, &exit_code)) {
        std::fprintf(exit_code == 0 ? stdout : stderr, "%s\n", qPrintable(message));
        return exit_code;
    }
    if (settings.fast_hash)
        std::fprintf(stderr, "warning: --fast-hash makes password hashes weak; test suites only\n");

    devserver::DevService service(settings);
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "tovi-devserver: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(service.listening_on()));
    std::fflush(stdout);
    return app.exec();
}
