/*
 * Turns crypto deposit data into request paths, decisions and player-facing lines, keeping no
 * state between calls. For a personal address, the reply fills the rule text, then the deposits of
 * later checks are scanned for one recent enough to settle the wait, and that one is worded as a
 * status line. For a typed hash, coins and rate give the amount to send, and the pasted text is
 * accepted by length. For an intent, the reply is read into a plain struct whose values fill the
 * payment hint.
 */
#include "wallet/crypto_rules.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "wallet/deposit_rules.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>

namespace crypto_rules {

namespace {

// The lines these rules make read the same in every language (the payment
// hint is the service's French in all of them).
constexpr LocalText TEXTS[] = {
    {u"credited", u"✅ +{amount} coins", u"", u"", u""},
    {u"below_minimum", u"⚠ {amount} {currency}: {why}", u"", u"", u""},
    {u"send_line", u"Send {what}{network} to:\n({coins} coins)", u"", u"", u""},
    {u"send_amount", u"{amount} {currency}", u"", u"", u""},
    {u"send_network", u" on {network}", u"", u"", u""},
    {u"payment_hint",
     u"Réseau TRON (TRC20) uniquement. Toutes les décimales comptent : elles identifient ton paiement. "
     u"Ton solde ({coins} coins) est crédité automatiquement ~1 min après la transaction. "
     u"Valable {minutes} min.",
     u"", u"", u""},
};

// The fallback stands in only for a missing or null field. A field that is present but empty stays
// empty, so a currency of "" is not turned into "USDT".
QString text_or(const QJsonObject &object, const char *key, const QString &fallback) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? fallback : json_util::text(value);
}

// Percent-encoding leaves only ASCII bytes, so the Latin-1 conversion loses nothing. Separators
// are encoded too: "a&b" becomes "a%26b" and cannot start a second query parameter.
QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

}  // namespace

// With no country selected the path still ends in "&country=" with an empty value, unlike
// deposit_rules::methods_path, which leaves the parameter out.
QString address_path(const QString &method_name, const QString &selected_country) {
    return QStringLiteral("/deposits/crypto/address?method=") + encoded(method_name) +
           QStringLiteral("&country=") + encoded(selected_country);
}

std::optional<qint64> utc_seconds(const QString &created_at) {
    // Whatever follows the seconds, such as a fraction or a zone suffix, is cut off here and plays
    // no part in the result.
    const QString head = created_at.left(19);
    // The length is tested first because at(10) needs at least eleven characters. A short or empty
    // text therefore ends here as nullopt.
    if (head.size() != 19 || head.at(10) != QLatin1Char('T'))
        return std::nullopt;
    // Date and time read apart and joined as UTC: read as a local time
    // first, an hour skipped by a clock change would not exist at all.
    const QDate date = QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(head.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

// The reply's own order decides, not the dates: the search stops at the first record that is
// recent enough, even if a later one is newer. With opened_at 1000 and a look-back of 120, a
// deposit seen at 880 counts and one seen at 879 is passed over.
std::optional<QJsonObject> deciding_deposit(const QJsonArray &deposits, qint64 opened_at) {
    for (const QJsonValue &value : deposits) {
        const QJsonObject deposit = value.toObject();
        const std::optional<qint64> seen = utc_seconds(json_util::text(deposit.value(QLatin1String("created_at"))));
        if (seen && *seen >= opened_at - LOOK_BACK_SECONDS)
            return deposit;
    }
    return std::nullopt;
}

QString arrival_status(const QJsonObject &deposit, const QString &currency, const QString &below_minimum,
                       const GlobalTranslations &texts) {
    // Only the exact word "completed" gives the credited line. A different, missing or non-text
    // status falls through to the below-minimum line.
    if (deposit.value(QLatin1String("status")).toString() == QLatin1String("completed"))
        return texts.t(TEXTS, QStringLiteral("credited"),
                       {{QStringLiteral("amount"), deposit_rules::plain_number(deposit.value(QLatin1String("amount")))}});
    const QJsonValue received = deposit.value(QLatin1String("crypto_amount"));
    // A JSON number goes through plain_decimal so that a tiny amount such as 0.000001 is not shown
    // with an exponent.
    const QString amount = received.isDouble() ? plain_decimal(received.toDouble()) : json_util::text(received);
    return texts.t(TEXTS, QStringLiteral("below_minimum"),
                   {{QStringLiteral("amount"), amount},
                    {QStringLiteral("currency"), currency},
                    {QStringLiteral("why"), below_minimum}});
}

// Replaces every occurrence of each marker, one marker after another on the same string; a rule
// without markers comes back unchanged. With a rate of 100 and no currency in the reply, "1 {c} =
// {r}" becomes "1 USDT = 100".
QString fill_rule(const QString &rule, const QJsonObject &address_reply) {
    auto number = [&](const char *key) {
        const QJsonValue value = address_reply.value(QLatin1String(key));
        return value.isDouble() ? plain_decimal(value.toDouble()) : json_util::text(value);
    };
    QString filled = rule;
    filled.replace(QStringLiteral("{c}"), text_or(address_reply, "currency", QStringLiteral("USDT")));
    // A missing network leaves nothing in place of the marker, whereas read_intent falls back to
    // "TRC20".
    filled.replace(QStringLiteral("{n}"), text_or(address_reply, "network", QString()));
    filled.replace(QStringLiteral("{r}"), number("exchange_rate"));
    filled.replace(QStringLiteral("{m}"), number("minimum_crypto"));
    return filled;
}

// Formats with a fixed number of decimals, then strips the padding: 2.5 goes from "2.500000" to
// "2.5", and 3 from "3.000000" through "3." to "3". Infinity and NaN give "0".
QString plain_decimal(double value, int max_decimals) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', max_decimals);
    // Zeros are stripped only when there is a decimal point. With max_decimals at 0, 100 is
    // already "100" and would otherwise shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A negative value too small to show, such as -0.0000001, is rounded to "-0.000000" and
    // stripped to "-0"; the sign is dropped here.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

double crypto_amount(double coins, double exchange_rate) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negative rates before the division.
    if (!(exchange_rate > 0.0) || !std::isfinite(exchange_rate))
        return 0.0;
    // Scaling by a million, rounding and scaling back keeps six decimals, as many as plain_decimal
    // shows by default: 250 coins at 100 give 2.5, and 100 at 3 give 33.333333.
    return std::round(coins / exchange_rate * 1e6) / 1e6;
}

QString send_line(const DepositMethod &method, double coins, const GlobalTranslations &texts) {
    const double amount = crypto_amount(coins, method.exchange_rate);
    // An amount of 0, from an unusable rate or from rounding, is not printed; the line then names
    // just the currency, as in "Send USDT on TRC20 to:".
    const QString what = amount > 0.0 ? texts.t(TEXTS, QStringLiteral("send_amount"),
                                                {{QStringLiteral("amount"), plain_decimal(amount)},
                                                 {QStringLiteral("currency"), method.currency}})
                                      : method.currency;
    // The network text brings its own leading blank, so without a network no stray blank is left
    // before "to:".
    const QString network =
        method.network.isEmpty()
            ? QString()
            : texts.t(TEXTS, QStringLiteral("send_network"), {{QStringLiteral("network"), method.network}});
    return texts.t(TEXTS, QStringLiteral("send_line"),
                   {{QStringLiteral("what"), what},
                    {QStringLiteral("network"), network},
                    {QStringLiteral("coins"), plain_decimal(coins, 2)}});
}

std::optional<QString> accepted_hash(const QString &text) {
    // Trimmed before measuring, so blanks or line breaks picked up while pasting do not count
    // towards the minimum length.
    const QString hash = text.trimmed();
    if (hash.size() < HASH_MIN_LENGTH)
        return std::nullopt;
    return hash;
}

Intent read_intent(const QJsonObject &reply) {
    // The values are matched to Intent's fields by position. All of them are QString, so a swapped
    // pair would still compile; keep this order in step with the struct.
    return Intent{text_or(reply, "pay_amount", QString()),
                  text_or(reply, "wallet_address", QString()),
                  text_or(reply, "currency", QStringLiteral("USDT")),
                  text_or(reply, "network", QStringLiteral("TRC20")),
                  text_or(reply, "reference_id", QString()),
                  text_or(reply, "coins", QString()),
                  text_or(reply, "expires_in_minutes", QStringLiteral("60"))};
}

QString payment_hint(const Intent &intent, const GlobalTranslations &texts) {
    return texts.t(TEXTS, QStringLiteral("payment_hint"),
                   {{QStringLiteral("coins"), intent.coins}, {QStringLiteral("minutes"), intent.expires_in_minutes}});
}

}  // namespace crypto_rules
