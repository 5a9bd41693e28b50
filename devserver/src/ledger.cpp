/*
 * Moves money between pockets and records each move as one transaction with two ledger rows of
 * opposite sign. The balances live in columns of several tables, so debit(), credit() and
 * balance() each map a pocket kind to its column and must agree on that mapping. move() ties them
 * together: it debits, credits, then writes the history, all inside a database transaction that
 * the caller has opened.
 */
#include "ledger.h"

#include "api_error.h"
#include "database.h"

namespace devserver {

// These strings are stored in the ledger's account column, and for Fees and External they also
// select the row in house. debit() spells those two out in its SQL, so a renamed one has to change
// there as well.
QString Pocket::name() const {
    switch (kind) {
    case Played: return QStringLiteral("played");
    case Real: return QStringLiteral("real");
    case Escrow: return QStringLiteral("escrow");
    case Fees: return QStringLiteral("fees");
    case External: return QStringLiteral("external");
    case Payout: return QStringLiteral("payout");
    case Prize: return QStringLiteral("prize_pool");
    case MatchEscrow: return QStringLiteral("match_escrow");
    }
    return QString();
}

// Returns false only when the debit finds no row with enough money, and then nothing has been
// written. Misuse and a missing receiving account throw instead.
bool Ledger::move(Pocket from, Pocket to, qint64 cents, const QString &kind, qint64 game_id,
                  const QString &description) {
    // A negative amount would pass the balance guard in debit() and move money backwards.
    if (cents <= 0)
        throw ServiceFault("ledger movement of a non-positive amount");
    // One move is two balance updates and three inserts. A throw after the debit leaves that debit
    // in place until the caller's transaction is rolled back.
    if (!db_.in_transaction())
        throw ServiceFault("ledger movement outside a transaction");
    if (!debit(from, cents))
        return false;
    credit(to, cents);
    const qint64 now = clock_();
    QSqlQuery &txn = db_.run("INSERT INTO ledger_txns (kind, created_ms) VALUES (?, ?)", {kind, now});
    // Read before write_row() inserts further rows, since both rows must carry the id of this
    // transaction.
    const qint64 txn_id = db_.last_insert_id(txn);
    // The two rows sum to zero: moving 250 from played to escrow writes -250 for played and +250
    // for escrow.
    write_row(txn_id, from, -cents, kind, game_id, description, now);
    write_row(txn_id, to, cents, kind, game_id, description, now);
    // Set last, so a refused or failed move leaves the id of the previous one.
    last_txn_id_ = txn_id;
    return true;
}

qint64 Ledger::balance(Pocket pocket) {
    switch (pocket.kind) {
    case Pocket::Played:
        return db_.scalar("SELECT played_cents FROM users WHERE id = ?", {pocket.owner}).toLongLong();
    case Pocket::Real:
        return db_.scalar("SELECT real_cents FROM users WHERE id = ?", {pocket.owner}).toLongLong();
    case Pocket::Escrow:
        return db_.scalar("SELECT escrow_cents FROM games WHERE id = ?", {pocket.owner}).toLongLong();
    // House accounts are found by name; the pocket's owner plays no part.
    case Pocket::Fees:
    case Pocket::External:
        return db_.scalar("SELECT cents FROM house WHERE name = ?", {pocket.name()}).toLongLong();
    case Pocket::Payout:
        return db_.scalar("SELECT held_cents FROM withdrawals WHERE id = ?", {pocket.owner}).toLongLong();
    case Pocket::Prize:
        return db_.scalar("SELECT prize_cents FROM tournaments WHERE id = ?", {pocket.owner}).toLongLong();
    case Pocket::MatchEscrow:
        return db_.scalar("SELECT escrow_cents FROM matches WHERE id = ?", {pocket.owner}).toLongLong();
    }
    return 0;
}

// The balance test sits in the UPDATE itself, so no separate read can go stale before the
// subtraction. With 500 in the pocket, a debit of 500 leaves 0, while one of 501 matches no row
// and changes nothing.
bool Ledger::debit(Pocket pocket, qint64 cents) {
    QSqlQuery *query = nullptr;
    switch (pocket.kind) {
    case Pocket::Played:
        query = &db_.run("UPDATE users SET played_cents = played_cents - ? "
                         "WHERE id = ? AND played_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    case Pocket::Real:
        query = &db_.run("UPDATE users SET real_cents = real_cents - ? "
                         "WHERE id = ? AND real_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    case Pocket::Escrow:
        query = &db_.run("UPDATE games SET escrow_cents = escrow_cents - ? "
                         "WHERE id = ? AND escrow_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    case Pocket::Fees:
        query = &db_.run("UPDATE house SET cents = cents - ? WHERE name = 'fees' AND cents >= ?",
                         {cents, cents});
        break;
    // The one pocket without a floor: from 0, moving 1000 out leaves it at -1000, offset by the
    // 1000 credited elsewhere.
    case Pocket::External:
        query = &db_.run("UPDATE house SET cents = cents - ? WHERE name = 'external'", {cents});
        break;
    case Pocket::Payout:
        query = &db_.run("UPDATE withdrawals SET held_cents = held_cents - ? "
                         "WHERE id = ? AND held_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    case Pocket::Prize:
        query = &db_.run("UPDATE tournaments SET prize_cents = prize_cents - ? "
                         "WHERE id = ? AND prize_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    case Pocket::MatchEscrow:
        query = &db_.run("UPDATE matches SET escrow_cents = escrow_cents - ? "
                         "WHERE id = ? AND escrow_cents >= ?",
                         {cents, pocket.owner, cents});
        break;
    }
    // No row changed means too little money or no such row; the caller cannot tell which.
    return query->numRowsAffected() == 1;
}

void Ledger::credit(Pocket pocket, qint64 cents) {
    QSqlQuery *query = nullptr;
    switch (pocket.kind) {
    case Pocket::Played:
        query = &db_.run("UPDATE users SET played_cents = played_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    case Pocket::Real:
        query = &db_.run("UPDATE users SET real_cents = real_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    case Pocket::Escrow:
        query = &db_.run("UPDATE games SET escrow_cents = escrow_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    case Pocket::Fees:
    case Pocket::External:
        query = &db_.run("UPDATE house SET cents = cents + ? WHERE name = ?", {cents, pocket.name()});
        break;
    case Pocket::Payout:
        query = &db_.run("UPDATE withdrawals SET held_cents = held_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    case Pocket::Prize:
        query = &db_.run("UPDATE tournaments SET prize_cents = prize_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    case Pocket::MatchEscrow:
        query = &db_.run("UPDATE matches SET escrow_cents = escrow_cents + ? WHERE id = ?",
                         {cents, pocket.owner});
        break;
    }
    // The debit has already been made here, so this throws: a false from move() would claim that
    // nothing had changed.
    if (query->numRowsAffected() != 1)
        throw ServiceFault("ledger credit to a missing account");
}

void Ledger::write_row(qint64 txn, Pocket pocket, qint64 amount, const QString &kind,
                       qint64 game_id, const QString &description, qint64 now) {
    // The amount is signed, negative for the paying side. A game_id of 0 or less means no game and
    // is stored as NULL.
    db_.run("INSERT INTO ledger (txn_id, account, owner_id, amount_cents, kind, game_id, "
            "description, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {txn, pocket.name(), pocket.owner, amount, kind,
             game_id > 0 ? QVariant(game_id) : QVariant(QMetaType(QMetaType::LongLong)), description,
             now});
}

}  // namespace devserver
