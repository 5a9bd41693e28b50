#pragma once

#include "http_message.h"
#include "service_settings.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace devserver {

class Accounts;
class Database;
class Deposits;
class Games;
class History;
class Notices;
class PasswordWorkers;
class Payouts;
class Tournaments;

// The JSON interface under "/api/v1": routes each request to its handler
// inside one database transaction. A handler's refusal is an ordinary
// reply and is kept; an ApiError or a fault undoes the whole request.
class Api {
public:
    struct Patch {
        QString file_name;
        QByteArray bytes;
        QString sha256;
    };

    Api(Database &db, Accounts &accounts, Games &games, Notices &notices,
        const ServiceSettings &settings);

    void set_public_url(const QString &url) { public_url_ = url; }
    void set_patch(Patch patch) { patch_ = std::move(patch); }
    void set_payouts(Payouts *payouts) { payouts_ = payouts; }
    void set_history(History *history) { history_ = history; }
    void set_tournaments(Tournaments *tournaments) { tournaments_ = tournaments; }
    void set_deposits(Deposits *deposits) { deposits_ = deposits; }

    // The answer, once what it tells is on disk (waited for here).
    HttpResponseData handle(const HttpRequestData &request);
    // As above, but the answer is handed to `respond` once the log sync
    // that covers it is done, while the event loop serves others. A request
    // with password work (sign-in, registration, password change) is
    // answered later still, its Argon2id work done by `workers` off the
    // event loop.
    void handle(const HttpRequestData &request, HttpResponder respond);
    void set_password_workers(PasswordWorkers *workers) { workers_ = workers; }

    // Routes served by a unit of their own: asked, in the request's
    // transaction, about every path the routes here do not serve; nullopt
    // passes the path on.
    using Routes = std::function<std::optional<QByteArray>(const HttpRequestData &request,
                                                           const QStringList &parts, int *status)>;
    void add_routes(Routes routes) { routes_.push_back(std::move(routes)); }

private:
    // Routes and works out the answer; sets ticket_ to the commit it must
    // wait for.
    HttpResponseData answer(const HttpRequestData &request);
    // Hands `response` to `respond` once commit `ticket` is on disk.
    void respond_when_synced(quint64 ticket, HttpResponseData response, HttpResponder respond);
    QByteArray dispatch(const HttpRequestData &request, const QStringList &parts, int *status);
    QJsonObject app_update(const QByteArray &query);
    QJsonObject version();
    // Runs `work` in one database transaction, turning refusals and faults
    // into their replies.
    HttpResponseData in_transaction(const HttpRequestData &request,
                                    const std::function<HttpResponseData()> &work);

    Database &db_;
    Accounts &accounts_;
    Games &games_;
    Notices &notices_;
    const ServiceSettings &settings_;
    PasswordWorkers *workers_ = nullptr;
    QString public_url_;
    Patch patch_;
    Payouts *payouts_ = nullptr;
    History *history_ = nullptr;
    Tournaments *tournaments_ = nullptr;
    Deposits *deposits_ = nullptr;
    std::vector<Routes> routes_;
    quint64 ticket_ = 0;
};

}  // namespace devserver
