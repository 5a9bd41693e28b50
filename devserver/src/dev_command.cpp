#include "dev_command.h"

#include "dev_service.h"
#include "payout_desk.h"

#include <QJsonDocument>
#include <cstdio>

namespace devserver {

int run_dev_command(const ServiceSettings &settings) {
    const QString to = settings.command.value(1);
    const QString amount = settings.command.value(2);
    QJsonObject reply;
    // A running service holds its file for good: it takes the command over
    // its operator socket, and only a stopped one's file is opened here.
    const QJsonObject command{{"command", "crypto-arrive"}, {"to", to}, {"amount", amount}, {"tx", settings.command_tx}};
    if (!payout_desk::ask_service(settings.db_path, command, &reply)) {
        DevService service(settings);
        QString error;
        if (!service.open(&error)) {
            std::fprintf(stderr, "tovi-devserver: %s\n", qPrintable(error));
            return 1;
        }
        reply = service.crypto_arrive(to, amount, settings.command_tx);
    }
    const bool ok = reply.value("success").toBool();
    std::fprintf(ok ? stdout : stderr, "%s\n", QJsonDocument(reply).toJson(QJsonDocument::Compact).constData());
    return ok ? 0 : 1;
}

}  // namespace devserver
