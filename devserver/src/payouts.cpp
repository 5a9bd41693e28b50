/*
 * Turns a player's withdrawal request into a row plus a ledger movement, and later ends it in one
 * of three ways: cancelled by the player, or completed or rejected by the operator. A request
 * checks its fields, inserts a pending row, then moves the coins into a payout pocket keyed by the
 * row's id. Each ending loads the row, insists that it is pending, moves the held coins out and
 * updates the status under that same condition. No transaction is opened here, so callers supply
 * one: a thrown ServiceFault can leave writes behind that a rollback has to remove.
 */
#include "payouts.h"

#include "accounts.h"
#include "api_error.h"
#include "database.h"
#include "json_body.h"
#include "ledger.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

namespace devserver {

namespace {

// Callers can return this directly. Success paths do not write the status, so whoever passes the
// pointer has to preset it.
QJsonObject refusal(int *status, int code, const QString &text) {
    *status = code;
    // "error" is what the withdraw screen reads; "message" is what every
    // other refusal of this service carries.
    return QJsonObject{{"success", false}, {"error", text}, {"message", text}};
}

// A number a payout can be sent to: digits with the usual separators, an
// optional leading "+", 7 to 15 digits in all.
bool plausible_phone(const QString &phone) {
    // Separators are skipped without being counted, so "+1 (555) 010-0199" has 11 digits and
    // passes. A "+" after the first position falls through to the separator test and fails there.
    // isDigit() also accepts digits of other scripts, hence the ASCII bound.
    int digits = 0;
    for (qsizetype i = 0; i < phone.size(); ++i) {
        const QChar c = phone.at(i);
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == QLatin1Char('+') && i == 0)
            continue;
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.') &&
                 c != QLatin1Char('(') && c != QLatin1Char(')'))
            return false;
    }
    return digits >= 7 && digits <= 15;
}

// Coins as a JSON number to whole hundredths; 0 when the value is not a
// finite positive amount that the ledger can hold exactly.
qint64 amount_cents(const QJsonValue &value) {
    // An amount sent as a string, such as "10", and a missing field both end here as 0.
    if (!value.isDouble())
        return 0;
    const double coins_value = value.toDouble();
    if (!std::isfinite(coins_value) || coins_value <= 0)
        return 0;
    const double hundredths = coins_value * 100.0;
    // Compared before the cast, because converting a double that does not fit into qint64 is
    // undefined. request() answers -1 with the same text as 0; only -2 has its own message.
    if (hundredths > static_cast<double>(Payouts::MAX_AMOUNT_CENTS))
        return -1;
    const double whole = std::round(hundredths);
    // 0.29 * 100 is 28.999999999999996: binary noise, not a fraction of a
    // hundredth. 10.005 is.
    if (std::fabs(hundredths - whole) > 1e-6)
        return -2;
    // A positive amount can still come out as 0: 0.000000001 coins is 0.0000001 hundredths, which
    // is within the tolerance, and request() then refuses it.
    return static_cast<qint64>(whole);
}

}  // namespace

// The database, ledger and settings are kept by reference and must outlive this object.
Payouts::Payouts(Database &db, Ledger &ledger, const ServiceSettings &settings, Clock clock)
    : db_(db), ledger_(ledger), settings_(settings), clock_(std::move(clock)) {}

// Switches every method off, then inserts or re-enables the configured ones in order, from
// position 0. A method dropped from the settings keeps its row with enabled = 0, so list() can
// still find the display name for old withdrawals.
void Payouts::seed_methods() {
    db_.run("UPDATE payout_methods SET enabled = 0");
    int position = 0;
    for (const PayoutMethodSetting &method : settings_.payout_methods) {
        db_.run("INSERT INTO payout_methods (name, display_name, enabled, position) VALUES (?, ?, 1, ?) "
                "ON CONFLICT(name) DO UPDATE SET display_name = excluded.display_name, enabled = 1, "
                "position = excluded.position",
                {method.name, method.display_name, position++});
    }
}

QJsonArray Payouts::methods() {
    QSqlQuery &query = db_.run("SELECT id, name, display_name FROM payout_methods WHERE enabled = 1 "
                               "ORDER BY position, id");
    QJsonArray methods;
    while (query.next())
        methods.append(QJsonObject{{"id", query.value(0).toLongLong()},
                                   {"name", query.value(1).toString()},
                                   {"display_name", query.value(2).toString()}});
    // `query` is only a reference, so leaving the function would not release the SELECT; finish()
    // does.
    query.finish();
    return methods;
}

// The first failing check decides the answer, in the order method, amount, phone, balance. Nothing
// is written until all of them pass, so a refusal has nothing to undo.
QJsonObject Payouts::request(qint64 user_id, const QByteArray &body, int *status) {
    QJsonObject fields;
    // A blank body counts as an object without fields and so gets the missing-method refusal, not
    // the malformed-JSON one.
    if (!body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return refusal(status, 400, QStringLiteral("Request body must be a JSON object"));
        fields = document.object();
    }
    const QJsonValue method_value = fields.value("method_name");
    const QString method = method_value.isString() ? method_value.toString() : QString();
    // One empty result stands for a method that is absent, not a string, over 64 characters,
    // unknown or disabled. An over-long name is never looked up.
    const QString display_name =
        method.isEmpty() || method.size() > 64
            ? QString()
            : db_.scalar("SELECT display_name FROM payout_methods WHERE name = ? AND enabled = 1",
                         {method})
                  .toString();
    if (display_name.isEmpty())
        return refusal(status, 400, QStringLiteral("Please select a withdraw method"));

    const qint64 cents = amount_cents(fields.value("amount"));
    // Has to come before the <= 0 test, which would swallow -2 and lose the more precise message.
    if (cents == -2)
        return refusal(status, 400, QStringLiteral("Amounts go to the hundredth of a coin"));
    if (cents <= 0)
        return refusal(status, 400, QStringLiteral("Please enter a valid amount"));

    const QJsonValue phone_value = fields.value("phone_number");
    const QString phone = phone_value.isString() ? phone_value.toString().trimmed() : QString();
    if (phone.isEmpty())
        return refusal(status, 400, QStringLiteral("Please enter your phone number"));
    // The length needs its own bound because plausible_phone() does not count separators: seven
    // digits spread among a hundred spaces would satisfy it.
    if (phone.size() > MAX_PHONE || !plausible_phone(phone))
        return refusal(status, 400, QStringLiteral("Please enter a valid phone number"));

    // The check and the debit are one: the debit refuses what the balance
    // does not hold, whatever else ran since the check.
    if (ledger_.balance(Pocket::real(user_id)) < cents)
        return refusal(status, 400, QStringLiteral("Insufficient balance"));

    const qint64 now = clock_();
    // The row goes in before the debit because the payout pocket is named by the row's id.
    QSqlQuery &insert = db_.run("INSERT INTO withdrawals (user_id, method_name, amount_cents, "
                                "phone_number, status, created_ms) VALUES (?, ?, ?, ?, 'pending', ?)",
                                {user_id, method, cents, phone, now});
    const qint64 id = db_.last_insert_id(insert);
    // The balance has just been checked, so a refused debit is a fault and not the player's
    // mistake. Throwing matters because the pending row already exists and must not survive
    // without its coins.
    if (!ledger_.move(Pocket::real(user_id), Pocket::payout(id), cents, QStringLiteral("withdraw"), 0,
                      QStringLiteral("Withdrawal #%1 via %2").arg(id).arg(display_name)))
        throw ServiceFault("withdrawal debit failed after the balance check");
    db_.run("UPDATE withdrawals SET request_txn_id = ? WHERE id = ?", {ledger_.last_txn_id(), id});
    // The balance is read again after the debit: a player with 50 coins who withdraws 20 is told
    // 30.
    return QJsonObject{{"success", true},
                       {"withdrawal_id", id},
                       {"status", "pending"},
                       {"amount", coins(cents)},
                       {"real_balance", coins(ledger_.balance(Pocket::real(user_id)))}};
}

// Leaves `out` untouched when there is no such row. Settling works from held_cents, what the
// withdrawal still holds, and not from amount_cents, what was asked for.
bool Payouts::load(qint64 withdrawal_id, Pending *out) {
    QSqlQuery &query = db_.run("SELECT user_id, status, held_cents FROM withdrawals WHERE id = ?",
                               {withdrawal_id});
    if (!query.next())
        return false;
    out->user_id = query.value(0).toLongLong();
    out->status = query.value(1).toString();
    out->held_cents = query.value(2).toLongLong();
    query.finish();
    return true;
}

// Shared by cancel() and reject(). The caller must have loaded `withdrawal` and seen that it is
// pending.
void Payouts::refund(qint64 withdrawal_id, const Pending &withdrawal, const QString &status,
                     const QString &by, const QString &description) {
    if (withdrawal.held_cents <= 0 ||
        !ledger_.move(Pocket::payout(withdrawal_id), Pocket::real(withdrawal.user_id),
                      withdrawal.held_cents, QStringLiteral("withdraw_refund"), 0, description))
        throw ServiceFault("a pending withdrawal does not hold its amount");
    // The movement comes first because the row records its transaction id. Repeating the pending
    // condition in the write means an already settled withdrawal matches no row, and the throw
    // below then stops the coins from moving twice.
    QSqlQuery &update = db_.run("UPDATE withdrawals SET status = ?, decided_ms = ?, decided_by = ?, "
                                "settle_txn_id = ? WHERE id = ? AND status = 'pending'",
                                {status, clock_(), by, ledger_.last_txn_id(), withdrawal_id});
    if (update.numRowsAffected() != 1)
        throw ServiceFault("withdrawal left pending twice");
}

QJsonObject Payouts::cancel(qint64 user_id, qint64 withdrawal_id, int *status) {
    Pending withdrawal;
    // Someone else's withdrawal is answered like one that does not exist.
    if (!load(withdrawal_id, &withdrawal) || withdrawal.user_id != user_id)
        return refusal(status, 404, QStringLiteral("Withdrawal not found"));
    // Repeating a cancel ends here with 409 and no second refund. The owner check precedes this
    // one, so a stranger gets 404 whatever the status is.
    if (withdrawal.status != QLatin1String("pending"))
        return refusal(status, 409, QStringLiteral("Only a pending withdrawal can be cancelled"));
    refund(withdrawal_id, withdrawal, QStringLiteral("cancelled"), QStringLiteral("player"),
           QStringLiteral("Withdrawal #%1 cancelled: refunded").arg(withdrawal_id));
    // `withdrawal` was loaded before the refund, so held_cents still tells how much went back.
    return QJsonObject{{"success", true},
                       {"withdrawal_id", withdrawal_id},
                       {"status", "cancelled"},
                       {"refunded_amount", coins(withdrawal.held_cents)},
                       {"real_balance", coins(ledger_.balance(Pocket::real(user_id)))}};
}

QString Payouts::shown_status(const QString &stored) {
    return stored == QLatin1String("rejected") ? QStringLiteral("cancelled") : stored;
}

QJsonArray Payouts::list(qint64 user_id) {
    // The LEFT JOIN keeps a withdrawal in the list even if its method has no row; display_name is
    // then empty.
    QSqlQuery &query = db_.run(
        "SELECT w.id, w.method_name, m.display_name, w.amount_cents, w.phone_number, w.status, "
        "w.created_ms, w.decided_ms, w.decided_by FROM withdrawals w "
        "LEFT JOIN payout_methods m ON m.name = w.method_name "
        "WHERE w.user_id = ? ORDER BY w.id DESC LIMIT ?",
        {user_id, LIST_LIMIT});
    QJsonArray list;
    while (query.next()) {
        QJsonObject item{{"id", query.value(0).toLongLong()},
                         {"method_name", query.value(1).toString()},
                         {"display_name", query.value(2).toString()},
                         {"amount", coins(query.value(3).toLongLong())},
                         {"phone_number", query.value(4).toString()},
                         {"status", shown_status(query.value(5).toString())},
                         {"created_at", Accounts::now_text(query.value(6).toLongLong())}};
        // decided_ms is NULL until a decision, so a pending item has neither decided_at nor
        // cancelled_by.
        if (!query.value(7).isNull()) {
            item.insert("decided_at", Accounts::now_text(query.value(7).toLongLong()));
            // Tests the stored status, not the shown one. A rejected row reads "cancelled" with
            // cancelled_by "operator", a player's own cancellation says "player", and a completed
            // one gets null although its decided_by is "operator".
            item.insert("cancelled_by", query.value(5).toString() == QLatin1String("completed")
                                            ? QJsonValue(QJsonValue::Null)
                                            : QJsonValue(query.value(8).toString()));
        }
        list.append(item);
    }
    query.finish();
    return list;
}

QJsonArray Payouts::pending_for_operator() {
    QSqlQuery &query = db_.run(
        "SELECT w.id, w.user_id, u.email, w.method_name, w.amount_cents, w.phone_number, w.created_ms "
        "FROM withdrawals w JOIN users u ON u.id = w.user_id WHERE w.status = 'pending' ORDER BY w.id");
    QJsonArray list;
    while (query.next())
        list.append(QJsonObject{{"id", query.value(0).toLongLong()},
                                {"user_id", query.value(1).toLongLong()},
                                {"email", query.value(2).toString()},
                                {"method_name", query.value(3).toString()},
                                {"amount", coins(query.value(4).toLongLong())},
                                {"phone_number", query.value(5).toString()},
                                {"created_at", Accounts::now_text(query.value(6).toLongLong())}});
    query.finish();
    return list;
}

// Follows the steps of refund(), but the coins go to the external pocket instead of back to the
// player. An unknown or already decided withdrawal is reported in the Outcome; a row that
// disagrees with the ledger throws.
Payouts::Outcome Payouts::complete(qint64 withdrawal_id) {
    Pending withdrawal;
    if (!load(withdrawal_id, &withdrawal))
        return {false, QStringLiteral("no withdrawal #%1").arg(withdrawal_id)};
    // The operator sees the stored status, so a rejected withdrawal is called rejected here and
    // not cancelled.
    if (withdrawal.status != QLatin1String("pending"))
        return {false, QStringLiteral("withdrawal #%1 is %2, not pending").arg(withdrawal_id).arg(withdrawal.status)};
    if (withdrawal.held_cents <= 0 ||
        !ledger_.move(Pocket::payout(withdrawal_id), Pocket::external(), withdrawal.held_cents,
                      QStringLiteral("withdraw_paid"), 0,
                      QStringLiteral("Withdrawal #%1 paid out").arg(withdrawal_id)))
        throw ServiceFault("a pending withdrawal does not hold its amount");
    QSqlQuery &update = db_.run("UPDATE withdrawals SET status = 'completed', decided_ms = ?, "
                                "decided_by = 'operator', settle_txn_id = ? "
                                "WHERE id = ? AND status = 'pending'",
                                {clock_(), ledger_.last_txn_id(), withdrawal_id});
    if (update.numRowsAffected() != 1)
        throw ServiceFault("withdrawal left pending twice");
    return {true, QStringLiteral("withdrawal #%1 completed: %2 coins paid out")
                      .arg(withdrawal_id)
                      .arg(coins(withdrawal.held_cents))};
}

// The coins go back just as in cancel(); only the status, the decider and the ledger description
// differ.
Payouts::Outcome Payouts::reject(qint64 withdrawal_id) {
    Pending withdrawal;
    if (!load(withdrawal_id, &withdrawal))
        return {false, QStringLiteral("no withdrawal #%1").arg(withdrawal_id)};
    if (withdrawal.status != QLatin1String("pending"))
        return {false, QStringLiteral("withdrawal #%1 is %2, not pending").arg(withdrawal_id).arg(withdrawal.status)};
    refund(withdrawal_id, withdrawal, QStringLiteral("rejected"), QStringLiteral("operator"),
           QStringLiteral("Withdrawal #%1 rejected: refunded").arg(withdrawal_id));
    return {true, QStringLiteral("withdrawal #%1 rejected: %2 coins refunded")
                      .arg(withdrawal_id)
                      .arg(coins(withdrawal.held_cents))};
}

}  // namespace devserver
