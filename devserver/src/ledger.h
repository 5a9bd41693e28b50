#pragma once

#include "service_settings.h"

#include <QString>

namespace devserver {

class Database;

// Where money sits. Players hold a playable and a withdrawable balance;
// stakes wait in their game's escrow until it is settled; the service's
// fees accumulate in one house account; "external" stands for the world
// outside (deposits come from it, withdrawals go to it), so that every
// movement has two sides and the sum over all accounts is always zero.
// A withdrawal holds its coins in its own payout account while it is
// pending, and a tournament holds its prize pool until it pays it out.
struct Pocket {
    enum Kind { Played, Real, Escrow, Fees, External, Payout, Prize, MatchEscrow };
    Kind kind;
    qint64 owner = 0;  // user id, game id, or 0 for the house accounts

    static Pocket played(qint64 user_id) { return {Played, user_id}; }
    static Pocket real(qint64 user_id) { return {Real, user_id}; }
    static Pocket escrow(qint64 game_id) { return {Escrow, game_id}; }
    static Pocket fees() { return {Fees, 0}; }
    static Pocket external() { return {External, 0}; }
    static Pocket payout(qint64 withdrawal_id) { return {Payout, withdrawal_id}; }
    static Pocket prize(qint64 tournament_id) { return {Prize, tournament_id}; }
    static Pocket match_escrow(qint64 match_id) { return {MatchEscrow, match_id}; }
    QString name() const;
};

// The only code that changes a balance. Each movement is one ledger
// transaction of two rows (debit and credit of equal size) written in the
// caller's database transaction, together with the cached balances.
class Ledger {
public:
    Ledger(Database &db, Clock clock) : db_(db), clock_(std::move(clock)) {}

    // Moves `cents` (> 0) from one pocket to another. Answers false, and
    // changes nothing, when the source does not hold that much; only the
    // external pocket may go below zero.
    bool move(Pocket from, Pocket to, qint64 cents, const QString &kind, qint64 game_id,
              const QString &description);

    qint64 balance(Pocket pocket);
    // The ledger transaction written by the last successful move(), so
    // that a record can name the movement that concerns it.
    qint64 last_txn_id() const { return last_txn_id_; }

private:
    bool debit(Pocket pocket, qint64 cents);
    void credit(Pocket pocket, qint64 cents);
    void write_row(qint64 txn, Pocket pocket, qint64 amount, const QString &kind, qint64 game_id,
                   const QString &description, qint64 now);

    Database &db_;
    Clock clock_;
    qint64 last_txn_id_ = 0;
};

}  // namespace devserver
