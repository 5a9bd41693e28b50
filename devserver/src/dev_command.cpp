#include "dev_command.h"

#include "api_error.h"
#include "database.h"
#include "deposits.h"
#include "dev_service.h"

#include <QJsonDocument>
#include <cstdio>

namespace devserver {

int run_dev_command(const ServiceSettings &settings) {
    DevService service(settings);
    QString error;
    if (!service.open(&error)) {
        // A running service holds its file for good.
        std::fprintf(stderr,
                     "tovi-devserver: %s\n(if the service is running on this file, use POST "
                     "/dev/crypto-arrive on a service started with --simulate-crypto)\n",
                     qPrintable(error));
        return 1;
    }
    QJsonObject reply;
    try {
        Transaction transaction(service.database());
        reply = service.deposits().crypto_arrive(settings.command.value(1), settings.command.value(2),
                                                 settings.command_tx);
        transaction.commit();
    } catch (const ServiceFault &fault) {
        std::fprintf(stderr, "tovi-devserver: %s\n", fault.what());
        return 1;
    } catch (const ApiError &refused) {
        std::fprintf(stderr, "tovi-devserver: %s\n", qPrintable(refused.message));
        return 1;
    }
    const bool ok = reply.value("success").toBool();
    std::fprintf(ok ? stdout : stderr, "%s\n", QJsonDocument(reply).toJson(QJsonDocument::Compact).constData());
    return ok ? 0 : 1;
}

}  // namespace devserver
