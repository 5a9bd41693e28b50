/*
 * Runs prize pools from opening to payout: start_pool creates the row, fee_taken feeds the pool,
 * and advance moves the status by the clock and hands ended pools to finish. Both finish and
 * active_pool rank players through standings and divide the money through prize_split, so the
 * leaderboard shows what a payout at that moment would give. Within this class a status moves on
 * only when advance runs, so fee_taken and active_pool compare the pool's times as well.
 */
#include "tournaments.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"
#include "public_identity.h"

#include <QJsonArray>
#include <numeric>

namespace devserver {

namespace {

// Sent to clients as it stands, so it has to change together with Standing::score() and the sort
// in standings().
const QString SCORE_RULE = QStringLiteral(
    "3 points per win and 1 per draw in ball sort games decided between the start and the end; "
    "ties go to fewer games played, then to the earlier last game");

// Counts only the places that get filled, which scales the shares up in a small field: 3 ranked
// players give 40 + 25 + 15 = 80, 7 or more give 100. No players give 0, so callers must return
// before dividing by it.
int weight_sum(int ranked) {
    int sum = 0;
    for (int i = 0; i < std::min(ranked, Tournaments::PRIZE_PLACES); ++i)
        sum += Tournaments::PRIZE_WEIGHTS[i];
    return sum;
}

}  // namespace

Tournaments::Tournaments(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), settings_(settings), clock_(std::move(clock)) {}

// A start that is not in the future makes the pool active at once, without waiting for advance().
// The fee share is copied from the settings into the row, where fee_taken reads it, so a later
// change of the setting leaves this pool alone.
qint64 Tournaments::start_pool(qint64 rulo_id, const QString &name, qint64 start_ms, qint64 end_ms,
                               qint64 funding_cents) {
    const qint64 now = clock_();
    QSqlQuery &insert = db_.run("INSERT INTO tournaments (rulo_id, name, start_ms, end_ms, status, "
                                "fee_share_percent, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                {rulo_id, name, start_ms, end_ms,
                                 start_ms <= now ? QStringLiteral("active") : QStringLiteral("scheduled"),
                                 settings_.prize_share_percent, now});
    const qint64 id = db_.last_insert_id(insert);
    if (funding_cents > 0)
        ledger_.move(Pocket::external(), Pocket::prize(id), funding_cents,
                     QStringLiteral("prize_funding"), 0,
                     QStringLiteral("Prize pool funding of %1").arg(name));
    return id;
}

void Tournaments::seed_demo_pool() {
    if (settings_.demo_pool_minutes <= 0)
        return;
    const qint64 now = clock_();
    if (db_.scalar("SELECT id FROM tournaments WHERE rulo_id = 2 AND status IN ('scheduled', 'active') "
                   "AND end_ms > ?",
                   {now})
            .isValid())
        return;
    // Widening the minutes before multiplying matters: in a 32-bit int the product would overflow
    // from 35,792 minutes on.
    start_pool(2, QStringLiteral("Demo Cup"), now,
               now + static_cast<qint64>(settings_.demo_pool_minutes) * 60'000,
               settings_.demo_pool_prize_cents);
}

// Call this after the fee is booked to the fees pocket, because the share is moved out of there.
// At most one pool takes a share: the one that started first, then the lowest id.
void Tournaments::fee_taken(qint64 game_id, qint64 fee_cents) {
    const qint64 now = clock_();
    // The times decide along with the status: a pool still marked scheduled takes its share from
    // its start on, and one past its end takes none even while still marked active.
    QSqlQuery &pool = db_.run("SELECT id, fee_share_percent, name FROM tournaments WHERE rulo_id = 2 AND "
                              "status IN ('scheduled', 'active') AND start_ms <= ? AND end_ms > ? "
                              "ORDER BY start_ms, id LIMIT 1",
                              {now, now});
    if (!pool.next())
        return;
    const qint64 pool_id = pool.value(0).toLongLong();
    // Integer division rounds down in favour of the house: 25 percent of a 250 cent fee is 62. A
    // share of 0 makes no ledger entry.
    const qint64 share = fee_cents * pool.value(1).toLongLong() / 100;
    const QString name = pool.value(2).toString();
    pool.finish();
    if (share > 0 &&
        !ledger_.move(Pocket::fees(), Pocket::prize(pool_id), share, QStringLiteral("prize_share"),
                      game_id, QStringLiteral("Share of the fee of game #%1 for %2").arg(game_id).arg(name)))
        throw ServiceFault("the fee account does not hold a fee it just took");
}

std::vector<qint64> Tournaments::prize_split(qint64 total_cents, int ranked) {
    const int places = std::min(ranked, PRIZE_PLACES);
    std::vector<qint64> prizes;
    if (places <= 0 || total_cents <= 0)
        return std::vector<qint64>(static_cast<size_t>(std::max(places, 0)), 0);
    const int sum = weight_sum(places);
    for (int i = 0; i < places; ++i)
        prizes.push_back(total_cents * PRIZE_WEIGHTS[i] / sum);
    // Rounding down can leave the sum short of the total. For 1000 cents and 2 players the shares
    // are 1000 * 40 / 65 = 615 and 1000 * 25 / 65 = 384; the missing cent makes the first prize
    // 616.
    prizes[0] += total_cents - std::accumulate(prizes.begin(), prizes.end(), qint64{0});
    return prizes;
}

// Goes by weight alone, without the rounding remainder: rank 1 of 2 has 100 * 40 / 65, about 61.5.
// The range check also keeps a weight sum of 0 out of the division.
double Tournaments::prize_percent(int rank, int ranked) {
    if (rank < 1 || rank > std::min(ranked, PRIZE_PLACES))
        return 0.0;
    return 100.0 * PRIZE_WEIGHTS[rank - 1] / weight_sum(ranked);
}

std::vector<Tournaments::Standing> Tournaments::standings(qint64 pool_id) {
    QSqlQuery &pool = db_.run("SELECT start_ms, end_ms FROM tournaments WHERE id = ?", {pool_id});
    if (!pool.next())
        return {};
    const qint64 start_ms = pool.value(0).toLongLong();
    const qint64 end_ms = pool.value(1).toLongLong();
    pool.finish();
    // The join yields one row per player and game, so COUNT(*) is the number of games played. A
    // completed game without a winner is a draw. The end is exclusive, so a game decided exactly
    // when one pool ends and another starts counts only for the later one.
    QSqlQuery &rows = db_.run(
        "SELECT p.user_id, u.username, COUNT(*), "
        "SUM(CASE WHEN g.winner_id = p.user_id THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN g.winner_id IS NULL THEN 1 ELSE 0 END), MAX(g.completed_ms) "
        "FROM games g JOIN game_players p ON p.game_id = g.id JOIN users u ON u.id = p.user_id "
        "WHERE g.status = 'completed' AND g.completed_ms >= ? AND g.completed_ms < ? AND u.kind = 'player' "
        "GROUP BY p.user_id",
        {start_ms, end_ms});
    std::vector<Standing> list;
    while (rows.next()) {
        Standing standing;
        standing.user_id = rows.value(0).toLongLong();
        standing.username = rows.value(1).toString();
        standing.games = rows.value(2).toLongLong();
        standing.wins = rows.value(3).toLongLong();
        standing.draws = rows.value(4).toLongLong();
        standing.last_ms = rows.value(5).toLongLong();
        list.push_back(standing);
    }
    rows.finish();
    // Two wins and a draw score 7, as seven draws do, and rank higher with 3 games against 7. The
    // user id settles full ties, which std::sort would leave in no defined order, so the
    // leaderboard and the payout agree.
    std::sort(list.begin(), list.end(), [](const Standing &a, const Standing &b) {
        if (a.score() != b.score())
            return a.score() > b.score();
        if (a.games != b.games)
            return a.games < b.games;
        if (a.last_ms != b.last_ms)
            return a.last_ms < b.last_ms;
        return a.user_id < b.user_id;
    });
    return list;
}

int Tournaments::advance() {
    const qint64 now = clock_();
    // Activation comes first so that a pool whose start and end both passed since the last call is
    // still paid out in this one.
    db_.run("UPDATE tournaments SET status = 'active' WHERE status = 'scheduled' AND start_ms <= ?",
            {now});
    std::vector<qint64> ended;
    QSqlQuery &due = db_.run("SELECT id FROM tournaments WHERE status = 'active' AND end_ms <= ? ORDER BY id",
                             {now});
    // The ids are collected before any payout because finish() changes the status this query
    // selects on.
    while (due.next())
        ended.push_back(due.value(0).toLongLong());
    due.finish();
    for (const qint64 pool_id : ended)
        finish(pool_id);
    return static_cast<int>(ended.size());
}

void Tournaments::finish(qint64 pool_id) {
    const QString name = db_.scalar("SELECT name FROM tournaments WHERE id = ?", {pool_id}).toString();
    const std::vector<Standing> ranked = standings(pool_id);
    const qint64 total = ledger_.balance(Pocket::prize(pool_id));
    const std::vector<qint64> prizes = prize_split(total, static_cast<int>(ranked.size()));
    // There are never more prizes than ranked players, so ranked[i] stays in range. A prize can be
    // 0: one cent between two players splits into 1 and 0. That place is still recorded, with a
    // NULL txn_id.
    for (size_t i = 0; i < prizes.size(); ++i) {
        const int rank = static_cast<int>(i) + 1;
        qint64 txn = 0;
        if (prizes[i] > 0) {
            if (!ledger_.move(Pocket::prize(pool_id), Pocket::real(ranked[i].user_id), prizes[i],
                              QStringLiteral("prize"), 0,
                              QStringLiteral("Prize for rank %1 in %2").arg(rank).arg(name)))
                throw ServiceFault("a prize pool does not hold its prizes");
            txn = ledger_.last_txn_id();
        }
        db_.run("INSERT INTO tournament_prizes (tournament_id, rank, user_id, cents, txn_id) "
                "VALUES (?, ?, ?, ?, ?)",
                {pool_id, rank, ranked[i].user_id, prizes[i],
                 txn > 0 ? QVariant(txn) : QVariant(QMetaType(QMetaType::LongLong))});
    }
    // Nobody to pay: the pool goes back where fees go.
    const qint64 left = ledger_.balance(Pocket::prize(pool_id));
    if (left > 0)
        ledger_.move(Pocket::prize(pool_id), Pocket::fees(), left, QStringLiteral("prize_unclaimed"), 0,
                     QStringLiteral("Unclaimed prize pool of %1").arg(name));
    // The status changes last, once the pocket has been emptied. A finished pool no longer matches
    // the query in advance(), so it is not paid a second time.
    db_.run("UPDATE tournaments SET status = 'finished', finished_ms = ? WHERE id = ? AND status = 'active'",
            {clock_(), pool_id});
}

QJsonObject Tournaments::active_pool(qint64 viewer_id, qint64 rulo_id) {
    advance();
    const qint64 now = clock_();
    QSqlQuery &pool = db_.run("SELECT id, name, status, start_ms, end_ms, prize_cents FROM tournaments "
                              "WHERE rulo_id = ? AND status IN ('scheduled', 'active') AND end_ms > ? "
                              "ORDER BY CASE status WHEN 'active' THEN 0 ELSE 1 END, start_ms, id LIMIT 1",
                              {rulo_id, now});
    // Without a pool my_rank is null itself; with one it is an object whose rank stays null until
    // the viewer has a decided game.
    if (!pool.next())
        return QJsonObject{{"success", true},
                           {"pool", QJsonValue(QJsonValue::Null)},
                           {"leaderboard", QJsonArray()},
                           {"my_rank", QJsonValue(QJsonValue::Null)}};
    const qint64 pool_id = pool.value(0).toLongLong();
    const qint64 total = pool.value(5).toLongLong();
    QJsonArray weights;
    for (const int weight : PRIZE_WEIGHTS)
        weights.append(weight);
    const QJsonObject pool_json{{"id", pool_id},
                                {"rulo_id", rulo_id},
                                {"name", pool.value(1).toString()},
                                {"status", pool.value(2).toString()},
                                {"start_time", Accounts::now_text(pool.value(3).toLongLong())},
                                {"end_time", Accounts::now_text(pool.value(4).toLongLong())},
                                {"prize_pool_total", coins(total)},
                                {"prize_weights", weights},
                                {"score_rule", SCORE_RULE}};
    pool.finish();

    const std::vector<Standing> ranked = standings(pool_id);
    const int count = static_cast<int>(ranked.size());
    const std::vector<qint64> prizes = prize_split(total, count);
    auto prize_of = [&](size_t index) {
        return index < prizes.size() ? prizes[index] : qint64{0};
    };
    QJsonArray leaderboard;
    QJsonObject mine{{"rank", QJsonValue(QJsonValue::Null)},
                     {"wins", 0},
                     {"games_played", 0},
                     {"tournament_score", 0.0},
                     {"prize_coins", 0.0}};
    for (size_t i = 0; i < ranked.size(); ++i) {
        const Standing &standing = ranked[i];
        const int rank = static_cast<int>(i) + 1;
        if (standing.user_id == viewer_id)
            mine = QJsonObject{{"rank", rank},
                               {"wins", standing.wins},
                               {"games_played", standing.games},
                               {"tournament_score", static_cast<double>(standing.score())},
                               {"prize_coins", coins(prize_of(i))}};
        // The loop goes on past the visible ranks because the viewer may be further down, say
        // 40th, and still needs their own entry.
        if (rank > LEADERBOARD_SIZE)
            continue;
        // Another player's address never leaves the service whole, and
        // their phone number not at all.
        leaderboard.append(QJsonObject{
            {"rank", rank},
            {"user_id", standing.user_id},
            {"email", public_name(viewer_id, standing.user_id, standing.username)},
            {"games_played", standing.games},
            {"wins", standing.wins},
            {"draws", standing.draws},
            {"tournament_score", static_cast<double>(standing.score())},
            {"prize_coins", coins(prize_of(i))},
            {"prize_pct", prize_percent(rank, count)},
        });
    }
    return QJsonObject{{"success", true}, {"pool", pool_json}, {"leaderboard", leaderboard}, {"my_rank", mine}};
}

}  // namespace devserver
