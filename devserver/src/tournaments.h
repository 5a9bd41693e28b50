#pragma once

#include "service_settings.h"

#include <QJsonObject>
#include <QString>
#include <vector>

namespace devserver {

class Database;
class Ledger;

// Prize pools ("tournaments") over ball-sort games.
//
// A pool has a name, a start and an end, and a status that time moves on:
// "scheduled" before the start, "active" until the end, "finished" after.
// Its prize pool is a ledger account of its own, fed by a share of every
// service fee taken while it runs (ServiceSettings::prize_share_percent)
// and by whatever funding it was started with.
//
// The score is the service's rule: 3 points for each win and 1 for each
// draw in games decided between the pool's start and its end. Ties go to
// the player with fewer games in the pool, then to the one whose last game
// ended earlier, then to the older account. House-run players are not
// ranked.
//
// The prize pool is split over the first PRIZE_PLACES ranks by the weights
// of PRIZE_WEIGHTS; with fewer ranked players the weights of the missing
// places are left out, so the whole pool always goes to players (the
// hundredths that do not divide evenly go to the first place). At the end
// every prize is paid as one ledger transaction to the winner's
// withdrawable balance; a pool nobody played in goes back to the house.
class Tournaments {
public:
    static constexpr int LEADERBOARD_SIZE = 15;
    static constexpr int PRIZE_PLACES = 7;
    static constexpr int PRIZE_WEIGHTS[PRIZE_PLACES] = {40, 25, 15, 8, 5, 4, 3};

    Tournaments(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock);

    // Opens a pool for the rulo, funded with `funding_cents` from outside.
    // Returns its id.
    qint64 start_pool(qint64 rulo_id, const QString &name, qint64 start_ms, qint64 end_ms,
                      qint64 funding_cents);
    // Development fixture: the demo pool the settings ask for, unless a
    // pool is running or scheduled.
    void seed_demo_pool();

    // A game's fee went to the house: the running pool takes its share.
    void fee_taken(qint64 game_id, qint64 fee_cents);
    // Moves pools on by the clock and pays out those that ended. Returns
    // how many pools it finished.
    int advance();

    // GET /pools/active-pool: the running pool (else the next scheduled
    // one, else null), its top LEADERBOARD_SIZE and the viewer's own rank.
    QJsonObject active_pool(qint64 viewer_id, qint64 rulo_id);

    struct Standing {
        qint64 user_id = 0;
        QString username;
        qint64 games = 0;
        qint64 wins = 0;
        qint64 draws = 0;
        qint64 last_ms = 0;
        qint64 score() const { return 3 * wins + draws; }
    };
    // Everyone with a decided game in the pool, best first.
    std::vector<Standing> standings(qint64 pool_id);
    // The prize of each rank 1..n for a pool of `total_cents` with
    // `ranked` players (at most PRIZE_PLACES entries).
    static std::vector<qint64> prize_split(qint64 total_cents, int ranked);
    static double prize_percent(int rank, int ranked);

private:
    void finish(qint64 pool_id);

    Database &db_;
    Ledger &ledger_;
    const ServiceSettings &settings_;
    Clock clock_;
};

}  // namespace devserver
