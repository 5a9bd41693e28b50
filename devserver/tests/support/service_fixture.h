#pragma once

#include "dev_service.h"
#include "service_settings.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>
#include <memory>

namespace devserver::testing {

// A clock the test moves by hand: players' times and the matchmaking
// timers follow it, never the wall clock.
class ManualClock {
public:
    qint64 now = 1'700'000'000'000;
    Clock clock() {
        return [this] { return now; };
    }
    void advance_seconds(double seconds) { now += static_cast<qint64>(seconds * 1000.0); }
};

struct Reply {
    int status = 0;
    QJsonObject json;
    QByteArray body;
    bool success() const { return json.value("success").toBool(); }
    QString message() const { return json.value("message").toString(); }
};

// A started service on 127.0.0.1 (port chosen by the system) with an
// in-memory database (unless the settings name a file), fast password
// hashes, and a manual clock.
class ServiceFixture {
public:
    // Test-strength password hashes unless `real_hashes` (slow, for tests
    // about the cost of hashing).
    explicit ServiceFixture(ServiceSettings settings = {}, bool real_hashes = false);
    ~ServiceFixture();

    DevService &service() { return *service_; }
    ManualClock &clock() { return clock_; }
    QString base() const { return base_; }

    // One request over a real socket, waited for with a bounded wait.
    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
               const QString &token = {});
    Reply get(const QString &path, const QString &token = {}) { return call("GET", path, {}, token); }
    Reply post(const QString &path, const QJsonObject &body, const QString &token = {}) {
        return call("POST", path, body, token);
    }
    // A request to an address outside the JSON interface (the payment
    // page), with a raw body; the reply's body is kept as it came.
    Reply call_url(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                   const QByteArray &content_type = "application/x-www-form-urlencoded");
    // Sends without waiting; the reply is owned by the fixture's manager.
    QNetworkReply *send(const QByteArray &method, const QString &path, const QJsonObject &body,
                        const QString &token);
    static Reply read(QNetworkReply *reply);

    // A player created straight in the database with `played_cents` on the
    // playable balance (booked as a deposit); returns their token.
    QString player(const QString &email, qint64 played_cents, qint64 *user_id = nullptr);
    qint64 user_id_of(const QString &email);

    qint64 played_cents(qint64 user_id);
    qint64 real_cents(qint64 user_id);
    // Sum over every account but "external": what the service holds
    // (balances, stakes in play, fees, pending payouts, prize pools).
    qint64 money_held();
    // Deposits less withdrawals: what came in from outside.
    qint64 money_brought_in();
    // Every ledger transaction balances and every cached balance equals
    // the sum of its ledger rows. Empty when all is well.
    QString ledger_problems();

private:
    ManualClock clock_;
    std::unique_ptr<DevService> service_;
    QNetworkAccessManager network_;
    QString base_;
    int next_phone_ = 1000000;
};

// Plays a level-1 style board (no hidden balls) to the end with the
// service's solver; returns the last reply (the solving move's).
Reply solve_game(ServiceFixture &fixture, qint64 game_id, const QString &token);

// A whole staked game between two players, decided for `winner` (who
// solves in 5 s, the loser in 10 s). Returns the game id, 0 on failure.
qint64 play_decided_game(ServiceFixture &fixture, const QString &winner, const QString &loser,
                         int play_price_id = 1);

}  // namespace devserver::testing
