/*
 * Builds a player's transaction list by merging the ledger rows of two balances into one entry per
 * ledger transaction. The merged entries are cut to the newest LIMIT, joined with the present
 * state of any withdrawals, and turned into JSON with a type and an amount chosen for display. The
 * player's current balances are read last and sent along. Sums stay in signed cents until coins()
 * is applied on output.
 */
#include "history.h"

#include "accounts.h"
#include "database.h"
#include "json_body.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <map>

namespace devserver {

namespace {

// One ledger transaction as it affected one player: played and real hold the signed change in
// cents of each balance, and stay 0 for a balance it did not touch.
struct Entry {
    qint64 txn_id = 0;
    QString kind;
    QString description;
    qint64 created_ms = 0;
    qint64 played = 0;
    qint64 real = 0;
};

// The word a player recognises for a ledger movement.
QString type_of(const Entry &entry) {
    static const QHash<QString, QString> TYPES = {
        {QStringLiteral("stake"), QStringLiteral("game")},
        {QStringLiteral("payout"), QStringLiteral("game")},
        {QStringLiteral("refund"), QStringLiteral("refund")},
        {QStringLiteral("deposit"), QStringLiteral("deposit")},
        {QStringLiteral("referral_bonus"), QStringLiteral("bonus")},
        {QStringLiteral("withdraw"), QStringLiteral("withdraw")},
        {QStringLiteral("withdraw_refund"), QStringLiteral("cancellation")},
        {QStringLiteral("prize"), QStringLiteral("prize")},
        {QStringLiteral("transfer"), QStringLiteral("transfer")},
    };
    // The table is consulted first, so the balance check below only decides kinds it does not
    // list: played +500 with real -500 becomes a transfer, while a lone +500 keeps the ledger's
    // own word.
    const auto known = TYPES.constFind(entry.kind);
    if (known != TYPES.cend())
        return *known;
    // Coins from one of the player's balances to the other.
    if (entry.played != 0 && entry.played + entry.real == 0)
        return QStringLiteral("transfer");
    return entry.kind;
}

}  // namespace

QJsonObject History::history(qint64 user_id) {
    // A ledger transaction has one row per account it touches, so the
    // newest LIMIT + 1 transactions of the player have their rows among the
    // newest LIMIT + 1 rows of each of the two balances: two short index
    // scans, whatever the length of the player's past.
    std::map<qint64, Entry, std::greater<>> entries;
    for (const char *account : {"played", "real"}) {
        QSqlQuery &rows = db_.run("SELECT txn_id, amount_cents, kind, description, created_ms FROM ledger "
                                  "WHERE account = ? AND owner_id = ? ORDER BY id DESC LIMIT ?",
                                  {QString::fromLatin1(account), user_id, LIMIT + 1});
        const bool played = account[0] == 'p';
        while (rows.next()) {
            // The first row of a transaction creates a zeroed entry and a row from the other
            // balance finds the same one, so both sides of a movement end up together.
            Entry &entry = entries[rows.value(0).toLongLong()];
            entry.txn_id = rows.value(0).toLongLong();
            (played ? entry.played : entry.real) += rows.value(1).toLongLong();
            entry.kind = rows.value(2).toString();
            entry.description = rows.value(3).toString();
            entry.created_ms = rows.value(4).toLongLong();
        }
        rows.finish();
    }
    // Each balance was asked for one row more than LIMIT, so a player with 101 or more
    // transactions leaves at least 101 entries here. This has to be worked out before the trimming
    // below.
    const bool has_more = entries.size() > static_cast<size_t>(LIMIT);
    // The map sorts by descending id, so its last element is the oldest and is the one to drop.
    while (entries.size() > static_cast<size_t>(LIMIT))
        entries.erase(std::prev(entries.end()));

    // Withdrawals say where they stand now, not when they were asked for.
    QHash<qint64, QString> withdrawal_status;
    // std::prev on an empty map would be undefined, hence the check. The last key is the oldest
    // entry kept, which limits the query to withdrawals that can appear in this reply.
    if (!entries.empty()) {
        QSqlQuery &rows = db_.run("SELECT request_txn_id, status FROM withdrawals WHERE user_id = ? AND "
                                  "request_txn_id >= ?",
                                  {user_id, std::prev(entries.end())->first});
        while (rows.next())
            withdrawal_status.insert(rows.value(0).toLongLong(),
                                     rows.value(1).toString() == QLatin1String("rejected")
                                         ? QStringLiteral("cancelled")
                                         : rows.value(1).toString());
        rows.finish();
    }

    QJsonArray transactions;
    for (const auto &[txn_id, entry] : entries) {
        const QString type = type_of(entry);
        const qint64 total = entry.played + entry.real;
        // The total suits most types as it stands. A withdrawal of 2000 cents totals -2000 and is
        // shown as 2000; a transfer of 500 between the balances totals 0, so the size of the
        // played change is shown instead.
        qint64 amount = total;
        if (type == QLatin1String("withdraw"))
            amount = -total;
        else if (type == QLatin1String("transfer"))
            amount = std::abs(entry.played);
        QJsonObject item{{"id", txn_id},
                         {"type", type},
                         {"amount", coins(amount)},
                         {"played_change", coins(entry.played)},
                         {"real_change", coins(entry.real)},
                         {"description", entry.description},
                         {"created_at", Accounts::now_text(entry.created_ms)}};
        // A withdrawal with no matching row in the withdrawals table is reported as pending.
        if (type == QLatin1String("withdraw"))
            item.insert("status", withdrawal_status.value(txn_id, QStringLiteral("pending")));
        else if (type == QLatin1String("deposit"))
            item.insert("status", QStringLiteral("completed"));
        transactions.append(item);
    }

    QSqlQuery &balances = db_.run("SELECT played_cents, real_cents FROM users WHERE id = ?", {user_id});
    // These zeros remain in the reply when the user has no row.
    QJsonObject current{{"played_balance", 0.0}, {"real_balance", 0.0}};
    if (balances.next())
        current = QJsonObject{{"played_balance", coins(balances.value(0).toLongLong())},
                              {"real_balance", coins(balances.value(1).toLongLong())}};
    balances.finish();
    return QJsonObject{{"success", true},
                       {"transactions", transactions},
                       {"count", transactions.size()},
                       {"limit", LIMIT},
                       {"has_more", has_more},
                       {"current_balances", current}};
}

}  // namespace devserver
