#pragma once

#include "crypto_wallet.h"
#include "deposit_methods.h"
#include "http_message.h"
#include "service_settings.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace devserver {

class Accounts;
class Database;
class JsonBody;
class Ledger;
class Notices;
struct AuthenticatedUser;

// Money coming in: the transfer from the withdrawable to the playable
// balance, external deposits paid on the service's own payment page, and
// crypto deposits on a simulated test network (personal addresses,
// payment intents, submitted hashes). Every credit is one ledger movement
// from "external" to the player's playable balance, made once: a deposit
// leaves "pending" exactly once, and a transaction hash or a reference is
// never credited twice, whatever the flow. Runs inside the caller's
// database transaction.
class Deposits {
public:
    static constexpr int LIST_LIMIT = 50;
    // Deposits a player may have waiting at once (payment pages and
    // intents), so that nobody fills the table with requests.
    static constexpr int MAX_WAITING = 20;
    static constexpr int PAGE_MINUTES = 60;

    Deposits(Database &db, Ledger &ledger, Accounts &accounts, Notices &notices,
             const ServiceSettings &settings, Clock clock);

    // Reads the catalogue and the address secret; run once the database is
    // open, inside a transaction.
    bool open(QString *error);
    void set_public_url(const QString &url) { public_url_ = url; }
    const DepositMethods &methods_catalogue() const { return catalogue_; }

    // Routes "/api/v1/deposits/..." (parts without the prefix).
    QJsonObject dispatch(const HttpRequestData &request, const QStringList &parts,
                         const std::function<AuthenticatedUser()> &user);
    // The payment page ("/pay/...") and the simulation endpoint.
    static bool serves(const QString &path);
    HttpResponseData serve(const HttpRequestData &request);

    QJsonObject methods(qint64 user_id, const QByteArray &query);
    QJsonObject transfer(qint64 user_id, const JsonBody &body);
    QJsonObject request_external(qint64 user_id, const JsonBody &body);
    QJsonObject list(qint64 user_id);
    QJsonObject crypto_address(qint64 user_id, const QByteArray &query);
    QJsonObject crypto_check(qint64 user_id);
    QJsonObject crypto_intent(qint64 user_id, const JsonBody &body);
    QJsonObject verify(qint64 user_id, const JsonBody &body);
    QJsonObject submit_hash(qint64 user_id, const JsonBody &body);

    // A payment seen on the test network: `to` is a personal address, a
    // shared wallet or an intent's reference, `amount` a decimal text in
    // the currency, `tx` its hash ("" draws one). Answers what it did;
    // "success" false (and nothing changed) when it cannot be attributed
    // or was seen before.
    QJsonObject crypto_arrive(const QString &to, const QString &amount, const QString &tx);

private:
    struct Row;

    QString decide_country(qint64 user_id, const std::optional<QString> &asked);
    const DepositMethod *offered(const QString &name, const QString &country) const;
    QJsonObject method_json(const DepositMethod &method) const;
    QJsonObject record_json(const Row &row) const;
    std::optional<Row> find_row(const char *sql, const QVariant &key);
    void expire_waiting();
    QJsonObject check_waiting_limit(qint64 user_id);
    QString unique_reference(const char *prefix);
    qint64 insert(const Row &row);
    // Moves a waiting deposit to its final state and credits it; false when
    // it was no longer waiting (nothing is changed then).
    bool settle(const Row &row, const QString &status, qint64 credit_cents, qint64 micros,
                const QString &tx);
    QJsonObject arrival_reply(const Row &row, const QString &status, qint64 credit_cents);
    HttpResponseData payment_page(const HttpRequestData &request);

    Database &db_;
    Ledger &ledger_;
    Accounts &accounts_;
    Notices &notices_;
    const ServiceSettings &settings_;
    Clock clock_;
    DepositMethods catalogue_;
    CryptoWallet wallet_;
    QString public_url_;
};

}  // namespace devserver
