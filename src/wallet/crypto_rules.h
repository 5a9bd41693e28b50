#pragma once

#include "wallet/deposit_method.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

class GlobalTranslations;

// The crypto deposit flows' rules and texts, apart from any dialog.
namespace crypto_rules {

// How far before its dialog opened a deposit may have been seen and still
// count as the one the player is waiting for.
constexpr qint64 LOOK_BACK_SECONDS = 120;
// The shortest text the hash dialog takes as a transaction hash.
constexpr int HASH_MIN_LENGTH = 64;

// "/deposits/crypto/address?method=...&country=...", both percent-encoded.
QString address_path(const QString &method_name, const QString &selected_country);

// The first 19 characters of an ISO 8601 date-time ("2026-12-30T07:21:14")
// read as UTC, in Unix seconds; nullopt when they do not read as one.
std::optional<qint64> utc_seconds(const QString &created_at);
// The deposit of a check reply that decides the address dialog's status:
// the first, in reply order, seen no earlier than LOOK_BACK_SECONDS before
// `opened_at` (Unix seconds). Records without a readable date are passed over.
std::optional<QJsonObject> deciding_deposit(const QJsonArray &deposits, qint64 opened_at);
// The status line it gives: "✅ +250 coins", or "⚠ 0.4 USDT: " and the
// below-minimum text.
QString arrival_status(const QJsonObject &deposit, const QString &currency, const QString &below_minimum,
                       const GlobalTranslations &texts);

// `crypto_rule` with {c}, {n}, {r} and {m} filled from the address reply.
QString fill_rule(const QString &rule, const QJsonObject &address_reply);

// A number as plain decimals, never with an exponent: 2.5, 0.000001.
QString plain_decimal(double value, int max_decimals = 6);
// Coins ÷ rate rounded to six decimals; 0 when the rate is not above 0.
double crypto_amount(double coins, double exchange_rate);
// The hash dialog's first line: "Send 2.5 USDT on TRC20 to:\n(250 coins)".
QString send_line(const DepositMethod &method, double coins, const GlobalTranslations &texts);
// A pasted hash, trimmed; nullopt when it is too short to be one.
std::optional<QString> accepted_hash(const QString &text);

// What an intent reply says, with its defaults.
struct Intent {
    QString pay_amount;
    QString wallet_address;
    QString currency;
    QString network;
    QString reference_id;
    QString coins;
    QString expires_in_minutes;
};
Intent read_intent(const QJsonObject &reply);
// The payment dialog's hint, in French in every language.
QString payment_hint(const Intent &intent, const GlobalTranslations &texts);

}  // namespace crypto_rules
