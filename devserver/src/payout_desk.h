#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace devserver {

class Database;
class Payouts;

// The operator's side of payouts: `tovi-devserver --db FILE payouts
// list|complete ID|reject ID`.
//
// A running service holds its database file for itself, so while it runs
// the command talks to it over a local socket next to the file
// (FILE.operator), which only the account that owns the service can open;
// when no service answers there, the command opens the file itself. Either
// way the same code decides, in one database transaction.
namespace payout_desk {

// {"command": "list"|"complete"|"reject", "id": N} -> {"ok", "message",
// and "pending" for a list}.
QJsonObject run(Database &db, Payouts &payouts, const QJsonObject &command);

QString socket_path(const QString &db_path);
// Sends one command to the service running on `db_path`; false when none
// answers there (the caller then works on the file itself).
bool ask_service(const QString &db_path, const QJsonObject &command, QJsonObject *reply);

// True when the arguments ask for an operator command rather than the
// service.
bool wanted(const QStringList &arguments);
// Runs the command line's operator command; prints its outcome. Returns
// the exit code.
int main(const QStringList &arguments);

}  // namespace payout_desk

// The running service's end of the operator socket.
class PayoutDeskServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QJsonObject(const QJsonObject &)>;
    PayoutDeskServer(Handler handler, QObject *parent = nullptr);
    ~PayoutDeskServer() override;
    bool listen(const QString &db_path, QString *error);

private:
    Handler handler_;
    QLocalServer *server_ = nullptr;
    QString path_;
};

}  // namespace devserver
