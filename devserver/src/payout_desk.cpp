#include "payout_desk.h"

#include "api_error.h"
#include "database.h"
#include "ledger.h"
#include "payouts.h"
#include "service_settings.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdio>

namespace devserver {

namespace {

constexpr qint64 MAX_COMMAND_BYTES = 4096;
constexpr int CONNECT_WAIT_MS = 1000;
constexpr int REPLY_WAIT_MS = 10'000;

QJsonObject failure(const QString &message) { return {{"ok", false}, {"message", message}}; }

// The command line's words as the socket's JSON command.
bool command_from(const QStringList &words, QJsonObject *command, QString *error) {
    const QString verb = words.value(1);
    if (verb == QLatin1String("list") && words.size() == 2) {
        *command = {{"command", "list"}};
        return true;
    }
    if ((verb == QLatin1String("complete") || verb == QLatin1String("reject")) && words.size() == 3) {
        bool ok = false;
        const qint64 id = words[2].toLongLong(&ok);
        if (!ok || id <= 0) {
            *error = QStringLiteral("a withdrawal id is a whole number above 0");
            return false;
        }
        *command = {{"command", verb}, {"id", id}};
        return true;
    }
    *error = QStringLiteral("usage: tovi-devserver --db FILE payouts list|complete ID|reject ID");
    return false;
}

void print_outcome(const QJsonObject &reply) {
    const QJsonArray pending = reply.value("pending").toArray();
    if (reply.contains("pending")) {
        if (pending.isEmpty())
            std::printf("no pending withdrawals\n");
        for (const QJsonValue &value : pending) {
            const QJsonObject item = value.toObject();
            std::printf("#%lld  %.2f coins  %s  %s  player #%lld %s  asked %s\n",
                        static_cast<long long>(item.value("id").toInteger()),
                        item.value("amount").toDouble(),
                        qPrintable(item.value("method_name").toString()),
                        qPrintable(item.value("phone_number").toString()),
                        static_cast<long long>(item.value("user_id").toInteger()),
                        qPrintable(item.value("email").toString()),
                        qPrintable(item.value("created_at").toString()));
        }
        return;
    }
    std::fprintf(reply.value("ok").toBool() ? stdout : stderr, "%s\n",
                 qPrintable(reply.value("message").toString()));
}

}  // namespace

QString payout_desk::socket_path(const QString &db_path) { return db_path + QStringLiteral(".operator"); }

// Asks the running service, if one answers on the file's socket.
bool payout_desk::ask_service(const QString &db_path, const QJsonObject &command, QJsonObject *reply) {
    QLocalSocket socket;
    socket.connectToServer(payout_desk::socket_path(db_path));
    if (!socket.waitForConnected(CONNECT_WAIT_MS))
        return false;
    socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < MAX_COMMAND_BYTES * 256) {
        if (!socket.waitForReadyRead(REPLY_WAIT_MS))
            break;
        answer += socket.readAll();
    }
    const QJsonDocument document = QJsonDocument::fromJson(answer.trimmed());
    *reply = document.isObject() ? document.object()
                                 : failure(QStringLiteral("the running service did not answer"));
    return true;
}

QJsonObject payout_desk::run(Database &db, Payouts &payouts, const QJsonObject &command) {
    const QString verb = command.value("command").toString();
    const qint64 id = command.value("id").toInteger();
    try {
        Transaction transaction(db);
        QJsonObject reply;
        if (verb == QLatin1String("list")) {
            reply = {{"ok", true}, {"pending", payouts.pending_for_operator()}};
        } else if (verb == QLatin1String("complete") || verb == QLatin1String("reject")) {
            const Payouts::Outcome outcome =
                verb == QLatin1String("complete") ? payouts.complete(id) : payouts.reject(id);
            reply = {{"ok", outcome.done}, {"message", outcome.message}};
        } else {
            return failure(QStringLiteral("unknown operator command"));
        }
        transaction.commit();
        return reply;
    } catch (const ServiceFault &fault) {
        return failure(QString::fromUtf8(fault.what()));
    }
}

bool payout_desk::wanted(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--db")) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i] == QLatin1String("payouts");
    }
    return false;
}

int payout_desk::main(const QStringList &arguments) {
    QCommandLineParser parser;
    const QCommandLineOption db_option(QStringLiteral("db"), QStringLiteral("SQLite file."),
                                       QStringLiteral("FILE"));
    parser.addOption(db_option);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    QJsonObject command;
    QString error;
    if (!command_from(parser.positionalArguments(), &command, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QString path = parser.value(db_option);
    if (path.isEmpty() || path == QLatin1String(":memory:")) {
        std::fprintf(stderr, "payouts: --db FILE names the service's database file\n");
        return 2;
    }

    QJsonObject reply;
    if (!ask_service(path, command, &reply)) {
        Database db(path);
        if (!db.open(&error)) {
            std::fprintf(stderr, "payouts: cannot open %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        ServiceSettings settings;
        Ledger ledger(db, system_clock());
        Payouts payouts(db, ledger, settings, system_clock());
        reply = run(db, payouts, command);
    }
    print_outcome(reply);
    return reply.value("ok").toBool() ? 0 : 1;
}

PayoutDeskServer::PayoutDeskServer(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler)) {}

PayoutDeskServer::~PayoutDeskServer() = default;

bool PayoutDeskServer::listen(const QString &db_path, QString *error) {
    path_ = payout_desk::socket_path(db_path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The service holds the database lock by now, so a socket left at
    // this place belongs to one that is gone.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) {
        *error = server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > MAX_COMMAND_BYTES) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                const QJsonDocument document = QJsonDocument::fromJson(socket->readLine().trimmed());
                const QJsonObject reply = document.isObject()
                                              ? handler_(document.object())
                                              : failure(QStringLiteral("unreadable operator command"));
                socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

}  // namespace devserver
