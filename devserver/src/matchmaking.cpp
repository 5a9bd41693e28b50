#include "matchmaking.h"

#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"

namespace devserver {

namespace {

// The stake list the head-to-head screens show is the one of ball sort.
constexpr qint64 STAKE_RULO_ID = 2;

}  // namespace

Matchmaking::Matchmaking(Database &db, Ledger &ledger, Matches &matches,
                         const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), matches_(matches), settings_(settings), clock_(std::move(clock)) {}

void Matchmaking::keep_for_rollback() {
    if (kept_)
        return;
    kept_ = true;
    db_.on_commit([this] { kept_ = false; });
    db_.on_rollback([this, pools = pools_, entries = entries_] {
        kept_ = false;
        pools_ = pools;
        entries_ = entries;
    });
}

bool Matchmaking::expired(const Entry &entry, qint64 now) const {
    return now >= entry.joined_ms + static_cast<qint64>(settings_.matchmaking_wait_seconds) * 1000 ||
           now >= entry.seen_ms + STALE_MS;
}

void Matchmaking::remove_from_pool(qint64 user_id) {
    const auto entry = entries_.constFind(user_id);
    if (entry == entries_.cend())
        return;
    auto pool = pools_.find(entry->play_price_id);
    if (pool == pools_.end())
        return;
    std::erase(pool->second, user_id);
    if (pool->second.empty())
        pools_.erase(pool);
}

void Matchmaking::end_wait(qint64 user_id, const QString &message) {
    remove_from_pool(user_id);
    Entry &entry = entries_[user_id];
    entry.waiting = false;
    entry.message = message;
}

MatchOutcome Matchmaking::join(qint64 user_id, const JsonBody &body) {
    const qint64 price_id = body.integer("play_price_id");
    QSqlQuery &price = db_.run("SELECT price_cents FROM play_prices WHERE id = ? AND rulo_id = ?",
                               {price_id, STAKE_RULO_ID});
    if (!price.next())
        return MatchOutcome{400, {{"success", false}, {"message", "Unknown stake"}}};
    const qint64 stake = price.value(0).toLongLong();
    price.finish();

    // A player with a match in play is sent back to it.
    if (const qint64 running = matches_.running_match_of(user_id))
        return MatchOutcome{200, matches_.seat_reply(running, user_id)};
    if (ledger_.balance(Pocket::played(user_id)) < stake)
        return MatchOutcome{400, {{"success", false}, {"message", "Insufficient balance for this stake"}}};

    keep_for_rollback();
    const qint64 now = clock_();
    const auto existing = entries_.constFind(user_id);
    const bool same_place = existing != entries_.cend() && existing->waiting &&
                            existing->play_price_id == price_id && !expired(*existing, now);
    if (same_place) {
        entries_[user_id].seen_ms = now;
    } else {
        remove_from_pool(user_id);
        entries_.insert(user_id, Entry{price_id, stake, now, now, true, QString()});
        pools_[price_id].push_back(user_id);
    }
    pair(price_id, now);
    if (const qint64 running = matches_.running_match_of(user_id))
        return MatchOutcome{200, matches_.seat_reply(running, user_id)};
    const Entry &entry = entries_[user_id];
    if (!entry.waiting)
        return MatchOutcome{400, {{"success", false}, {"message", entry.message}}};
    return MatchOutcome{200, {{"success", true}, {"matched", false}, {"status", "waiting"}}};
}

void Matchmaking::pair(qint64 play_price_id, qint64 now) {
    for (;;) {
        auto pool = pools_.find(play_price_id);
        if (pool == pools_.end())
            return;
        std::deque<qint64> &queue = pool->second;
        // The oldest first; whoever has waited out the pool's time goes.
        while (!queue.empty() && expired(entries_[queue.front()], now))
            end_wait(queue.front(), QStringLiteral("No opponent found"));
        pool = pools_.find(play_price_id);
        if (pool == pools_.end() || pool->second.size() < 2)
            return;
        qint64 second = 0;
        for (size_t i = 1; i < pool->second.size(); ++i) {
            if (!expired(entries_[pool->second[i]], now)) {
                second = pool->second[i];
                break;
            }
        }
        if (second == 0)
            return;
        const qint64 first = pool->second.front();
        const Entry stake_entry = entries_[first];
        bool both_pay = true;
        for (const qint64 player : {first, second}) {
            if (ledger_.balance(Pocket::played(player)) < stake_entry.stake_cents) {
                end_wait(player, QStringLiteral("Insufficient balance for this stake"));
                both_pay = false;
            }
        }
        if (!both_pay)
            continue;
        remove_from_pool(first);
        remove_from_pool(second);
        entries_.remove(first);
        entries_.remove(second);
        matches_.create(play_price_id, stake_entry.stake_cents, first, second);
    }
}

MatchOutcome Matchmaking::status(qint64 user_id) {
    if (const qint64 running = matches_.running_match_of(user_id))
        return MatchOutcome{200, matches_.seat_reply(running, user_id)};
    const auto entry = entries_.constFind(user_id);
    if (entry == entries_.cend())
        return MatchOutcome{200, {{"success", true}, {"status", "idle"}}};
    keep_for_rollback();
    const qint64 now = clock_();
    if (entry->waiting && expired(*entry, now))
        end_wait(user_id, QStringLiteral("No opponent found"));
    const Entry &current = entries_[user_id];
    if (!current.waiting)
        return MatchOutcome{200, {{"success", true}, {"status", "expired"}, {"message", current.message}}};
    entries_[user_id].seen_ms = now;
    const qint64 waited = now - current.joined_ms;
    return MatchOutcome{200, {{"success", true},
                              {"status", "waiting"},
                              {"waited_seconds", static_cast<double>(waited) / 1000.0}}};
}

MatchOutcome Matchmaking::leave(qint64 user_id) {
    if (entries_.contains(user_id)) {
        keep_for_rollback();
        remove_from_pool(user_id);
        entries_.remove(user_id);
    }
    return MatchOutcome{200, {{"success", true}}};
}

void Matchmaking::sweep() {
    const qint64 now = clock_();
    std::vector<qint64> out_of_time;
    std::vector<qint64> forgotten;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (it->waiting && expired(*it, now))
            out_of_time.push_back(it.key());
        // An answer nobody came back for is not kept for ever.
        else if (!it->waiting && now - it->seen_ms > STALE_MS * 4)
            forgotten.push_back(it.key());
    }
    for (const qint64 id : out_of_time) {
        end_wait(id, QStringLiteral("No opponent found"));
        entries_[id].seen_ms = now;
    }
    for (const qint64 id : forgotten)
        entries_.remove(id);
}

QJsonObject Matchmaking::toggle_notifications(qint64 user_id, const JsonBody &body) {
    const QJsonValue enabled = body.object().value("enabled");
    if (!enabled.isBool())
        throw ApiError{400, QStringLiteral("Member \"enabled\" must be true or false")};
    db_.run("INSERT INTO match_settings (user_id, notifications) VALUES (?, ?) "
            "ON CONFLICT(user_id) DO UPDATE SET notifications = excluded.notifications",
            {user_id, enabled.toBool() ? 1 : 0});
    return QJsonObject{{"success", true}, {"enabled", enabled.toBool()}};
}

}  // namespace devserver
