#pragma once

#include <QJsonObject>

namespace devserver {

class Database;

// A player's transaction history, read straight from the ledger: every
// ledger transaction that touched one of the player's two balances is one
// entry, so every coin that ever reached or left them is accounted for.
//
// Each entry carries "type" ("game" for a stake or winnings, "refund",
// "deposit", "withdraw", "cancellation", "prize", "transfer", or the
// ledger's own word for anything else), "amount" (signed change of the
// player's coins; a deposit or a withdrawal as the positive amount moved),
// "played_change" and "real_change" (the signed change of each balance),
// "description", "created_at", "status" where one applies (deposits and
// withdrawals), and "id" (the ledger transaction).
class History {
public:
    // Entries in one reply, newest first.
    static constexpr int LIMIT = 100;

    explicit History(Database &db) : db_(db) {}

    // {"success", "transactions", "count", "limit", "has_more",
    //  "current_balances": {"played_balance", "real_balance"}}
    QJsonObject history(qint64 user_id);

private:
    Database &db_;
};

}  // namespace devserver
