#pragma once

#include "matches.h"
#include "service_settings.h"

#include <QHash>
#include <QJsonObject>
#include <deque>
#include <map>

namespace devserver {

class Database;
class JsonBody;
class Ledger;

// The head-to-head waiting pools, one per stake, in memory. Waiting costs
// nothing: a join only checks the playable balance, and the two stakes
// move into escrow at the moment two players are paired (Matches::create).
// A player who leaves, stops asking or waits out the pool's time therefore
// has nothing to get back. A restart empties the pools, never a balance.
class Matchmaking {
public:
    // A waiting player who has asked nothing for this long has gone away.
    static constexpr qint64 STALE_MS = 15'000;

    Matchmaking(Database &db, Ledger &ledger, Matches &matches, const ServiceSettings &settings,
                Clock clock);

    MatchOutcome join(qint64 user_id, const JsonBody &body);
    MatchOutcome status(qint64 user_id);
    MatchOutcome leave(qint64 user_id);
    QJsonObject toggle_notifications(qint64 user_id, const JsonBody &body);
    // Takes out the players whose wait is over.
    void sweep();
    int waiting_count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        qint64 play_price_id = 0;
        qint64 stake_cents = 0;
        qint64 joined_ms = 0;
        qint64 seen_ms = 0;
        bool waiting = true;
        QString message;  // why the wait ended, when it did not end in a match
    };

    bool expired(const Entry &entry, qint64 now) const;
    void end_wait(qint64 user_id, const QString &message);
    void remove_from_pool(qint64 user_id);
    // Pairs the two oldest players still waiting at a stake, as long as
    // there are two; a player whose balance no longer covers the stake is
    // taken out instead.
    void pair(qint64 play_price_id, qint64 now);
    // Remembers the pools as they are, for a rollback of this transaction.
    void keep_for_rollback();

    Database &db_;
    Ledger &ledger_;
    Matches &matches_;
    const ServiceSettings &settings_;
    Clock clock_;
    std::map<qint64, std::deque<qint64>> pools_;
    QHash<qint64, Entry> entries_;
    bool kept_ = false;
};

}  // namespace devserver
