#pragma once

#include "http_message.h"
#include "service_settings.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>

namespace devserver {

class Accounts;
class Api;
class Database;
class Deposits;
class Games;
class History;
class HttpFront;
class Ledger;
class LevelBook;
class MatchApi;
class Matches;
class Matchmaking;
class Notices;
class PasswordWorkers;
class Payouts;
class PayoutDeskServer;
class Tournaments;
class RoomServer;

// The whole service: database, accounts, games, notices, the JSON
// interface and the listening port, plus the sweep timer that lets time
// decide games (practice opponent, time limits, unmatched games).
class DevService : public QObject {
    Q_OBJECT
public:
    explicit DevService(ServiceSettings settings, Clock clock = system_clock(),
                        QObject *parent = nullptr);
    ~DevService() override;

    // Opens the database, seeds what the settings ask for and listens.
    bool start(QString *error);
    // The first half of start(): database and seeds, no listening (for the
    // development commands that work on the database file).
    bool open(QString *error);
    quint16 port() const;
    // Scheme, host and port under which the service answers.
    QString base_url() const;
    // The address and port actually listened on, as HOST:PORT.
    QString listening_on() const;

    // Runs the timers' work now; returns how many games it looked at.
    int sweep();
    // Writes the progress of boards in play to the database (also done
    // every second and when the service is destroyed).
    void flush_progress();
    HttpResponseData handle(const HttpRequestData &request);
    // A simulated test-network payment, in a transaction of its own (the
    // crypto-arrive command, here or over the operator socket).
    QJsonObject crypto_arrive(const QString &to, const QString &amount, const QString &tx);

    const ServiceSettings &settings() const { return settings_; }
    Database &database() { return *db_; }
    Ledger &ledger() { return *ledger_; }
    Accounts &accounts() { return *accounts_; }
    Games &games() { return *games_; }
    Deposits &deposits() { return *deposits_; }
    LevelBook &levels() { return *levels_; }
    Payouts &payouts() { return *payouts_; }
    Tournaments &tournaments() { return *tournaments_; }
    Matches &matches() { return *matches_; }
    Matchmaking &matchmaking() { return *matchmaking_; }
    RoomServer &rooms() { return *rooms_; }

private:
    // Ball-sort boards (`games`) and the boards of matches in play: every
    // one changed, or only the slice of matches that is due.
    void write_progress(bool games, bool every_match);
    bool load_patch(QString *error);

    ServiceSettings settings_;
    Clock clock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Ledger> ledger_;
    std::unique_ptr<LevelBook> levels_;
    std::unique_ptr<Notices> notices_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Games> games_;
    std::unique_ptr<Payouts> payouts_;
    std::unique_ptr<History> history_;
    std::unique_ptr<Tournaments> tournaments_;
    std::unique_ptr<Deposits> deposits_;
    std::unique_ptr<Matches> matches_;
    std::unique_ptr<Matchmaking> matchmaking_;
    std::unique_ptr<MatchApi> match_api_;
    std::unique_ptr<Api> api_;
    RoomServer *rooms_ = nullptr;
    HttpFront *front_ = nullptr;
    // After what its jobs' answers use, so that it is destroyed before it:
    // running jobs are waited for, answers not yet handed back dropped.
    std::unique_ptr<PasswordWorkers> workers_;
    PayoutDeskServer *payout_desk_ = nullptr;
    QTimer sweep_timer_;
    QTimer flush_timer_;
    QTimer match_flush_timer_;
    bool started_ = false;
    bool opened_ = false;
};

}  // namespace devserver
