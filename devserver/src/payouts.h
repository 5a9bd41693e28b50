#pragma once

#include "service_settings.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace devserver {

class Database;
class Ledger;

// Withdrawals: coins leave the withdrawable balance into the
// withdrawal's own payout account when it is asked for, and stay there
// while it is pending. From there they go out (the operator paid it) or
// back to the player (the player cancelled, or the operator rejected it),
// exactly once: the status moves away from "pending" in the same
// database transaction as the ledger movement, and a payout account can
// never give more than it holds.
class Payouts {
public:
    static constexpr int LIST_LIMIT = 10;
    static constexpr int MAX_PHONE = 64;
    // Larger amounts are a typing accident, not a payout.
    static constexpr qint64 MAX_AMOUNT_CENTS = 100'000'000'000LL;

    Payouts(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock);

    // Makes the configured methods the offered ones (at start).
    void seed_methods();

    QJsonArray methods();
    // A refusal sets `status` to a 4xx and answers {"success": false,
    // "error": ...}; nothing changes then.
    QJsonObject request(qint64 user_id, const QByteArray &body, int *status);
    QJsonObject cancel(qint64 user_id, qint64 withdrawal_id, int *status);
    // The caller's last LIST_LIMIT withdrawals, newest first.
    QJsonArray list(qint64 user_id);

    // What the operator sees and does (a development command).
    struct Outcome {
        bool done = false;
        QString message;
    };
    // Every pending withdrawal, oldest first, with the player's contact.
    QJsonArray pending_for_operator();
    Outcome complete(qint64 withdrawal_id);
    Outcome reject(qint64 withdrawal_id);

    // The status a player reads: a rejection is a cancellation they did
    // not ask for ("cancelled_by" tells who).
    static QString shown_status(const QString &stored);

private:
    struct Pending {
        qint64 user_id = 0;
        QString status;
        qint64 held_cents = 0;
    };
    bool load(qint64 withdrawal_id, Pending *out);
    // Gives the held coins back and records who ended the withdrawal.
    void refund(qint64 withdrawal_id, const Pending &withdrawal, const QString &status,
                const QString &by, const QString &description);

    Database &db_;
    Ledger &ledger_;
    const ServiceSettings &settings_;
    Clock clock_;
};

}  // namespace devserver
