/*
 * Decides what a press of the deposit button leads to and words the results, using only its
 * arguments and fixed tables. The amount text and the chosen method go through decide, which
 * yields a step and, for steps that need one, the amount. Refusing steps are worded by
 * refusal_text, while a transfer has a second check against the balance before it is sent. The
 * remaining functions build the methods path and the lines of the location and history displays.
 */
#include "wallet/deposit_rules.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "wallet/wallet_ink.h"

#include <QStringList>
#include <QUrl>

#include <cmath>

namespace deposit_rules {

namespace {
// The deposit checks and the transfer's answers read the same in every
// language.
constexpr LocalText TEXTS[] = {
    {u"empty_amount", u"Please enter an amount", u"", u"", u""},
    {u"amount_not_positive", u"Amount must be greater than 0", u"", u"", u""},
    {u"no_method", u"Please select a deposit method", u"", u"", u""},
    {u"transfer_refused", u"Insufficient withdraw balance. Available: {balance} coins", u"", u"", u""},
    {u"transfer_done", u"Transfer successful! {amount} coins moved to played balance.", u"", u"", u""},
};
}  // namespace

const QList<CountryChoice> &country_choices() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The first entry's empty code is what makes methods_path leave out the country.
    static const QList<CountryChoice> choices{
        {QString(), QStringLiteral("📍 Auto")},
        {QStringLiteral("HT"), QStringLiteral("🇭🇹 Haïti")},
        {QStringLiteral("DO"), QStringLiteral("🇩🇴 Rép. Dominicaine")},
        {QStringLiteral("US"), QStringLiteral("🇺🇸 USA")},
        {QStringLiteral("CA"), QStringLiteral("🇨🇦 Canada")},
        {QStringLiteral("FR"), QStringLiteral("🇫🇷 France")},
        {QStringLiteral("CL"), QStringLiteral("🇨🇱 Chili")},
        {QStringLiteral("BR"), QStringLiteral("🇧🇷 Brésil")},
        {QStringLiteral("ZZ"), QStringLiteral("🌍 Autre pays")},
    };
    return choices;
}

QString methods_path(const QString &selected_country) {
    QString path = QStringLiteral("/deposits/methods");
    if (!selected_country.isEmpty())
        path += QStringLiteral("?country=") + QString::fromLatin1(QUrl::toPercentEncoding(selected_country));
    return path;
}

QString location_text(const QString &detected_country) {
    return QStringLiteral("📍 ") + (detected_country.isEmpty() ? QStringLiteral("?") : detected_country) +
           QStringLiteral("  ");
}

double read_amount(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

Decision decide(const QString &amount_text, const QString &selected_method, const DepositMethod *chosen) {
    // Comes before the amount checks, so an empty or unreadable amount does not hold up a method
    // that needs none.
    if (chosen && chosen->personal_address)
        return {Step::PersonalAddress};
    // Tested on the text itself, because read_amount gives 0 for an empty field and for "abc"
    // alike, and the two get different messages.
    if (amount_text.trimmed().isEmpty())
        return {Step::EmptyAmount};
    const double amount = read_amount(amount_text);
    if (amount <= 0.0)
        return {Step::AmountNotPositive};
    if (selected_method.isEmpty())
        return {Step::NoMethod};
    // The transfer choice has no record, so it must be recognised before the null check below,
    // which would refuse it. An amount of "12.5" gives Transfer with 12.5.
    if (selected_method == TRANSFER_METHOD)
        return {Step::Transfer, amount};
    // A method name is selected but no record goes with it, so the press is answered as if nothing
    // were selected.
    if (!chosen)
        return {Step::NoMethod};
    switch (chosen->flow()) {
    case DepositMethod::Flow::PaymentIntent: return {Step::PaymentIntent, amount};
    case DepositMethod::Flow::TransactionHash: return {Step::TransactionHash, amount};
    // A personal address has already returned at the top; its case is listed so that the switch
    // names every flow.
    case DepositMethod::Flow::PersonalAddress:
    case DepositMethod::Flow::External: break;
    }
    return {Step::External, amount};
}

QString refusal_text(Step step, const GlobalTranslations &texts) {
    switch (step) {
    case Step::EmptyAmount: return texts.t(TEXTS, QStringLiteral("empty_amount"));
    case Step::AmountNotPositive: return texts.t(TEXTS, QStringLiteral("amount_not_positive"));
    case Step::NoMethod: return texts.t(TEXTS, QStringLiteral("no_method"));
    // Steps that go ahead have no error text, so an empty result means there is nothing to refuse.
    default: return QString();
    }
}

std::optional<QString> transfer_refusal(double amount, double real_balance, const GlobalTranslations &texts) {
    // With a balance of 50, an amount of 50 passes, while 50.01 is refused with a text that names
    // 50 as available.
    if (amount <= real_balance)
        return std::nullopt;
    return texts.t(TEXTS, QStringLiteral("transfer_refused"), {{QStringLiteral("balance"), plain_number(real_balance)}});
}

QString transfer_success_text(const QJsonValue &moved, const GlobalTranslations &texts) {
    // A reply that does not say how much was moved is worded with 0 coins.
    const QJsonValue amount = moved.isUndefined() || moved.isNull() ? QJsonValue(0) : moved;
    return texts.t(TEXTS, QStringLiteral("transfer_done"), {{QStringLiteral("amount"), plain_number(amount)}});
}

QString plain_number(const QJsonValue &value) {
    // Only JSON numbers are reformatted; an amount sent as a string keeps the decimals
    // json_util::text gives it.
    if (!value.isDouble())
        return json_util::text(value);
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return QStringLiteral("0");
    // Balances are whole hundredths: two decimals at most, none when whole.
    QString text = QString::number(d, 'f', 2);
    // The two decimals guarantee a point, and the loop stops there, so zeros of the whole part
    // survive: "100.00" becomes "100." and then "100", and "12.50" becomes "12.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A value such as -0.001 is rounded to "-0.00" and would be left as "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString capitalised_words(const QString &word) {
    // replace changes the string it is called on, so it works on a copy. Empty parts are kept by
    // the split and skipped in the loop, so a doubled underscore ends up as two blanks.
    QStringList words = QString(word).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &part : words)
        if (!part.isEmpty())
            part = part.left(1).toUpper() + part.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

StatusLook status_look(const QString &status) {
    if (status == QLatin1String("completed"))
        return {QStringLiteral("completed"), QStringLiteral("Completed"), QStringLiteral("✅ "), wallet_ink::colour(wallet_ink::Ink::Green)};
    if (status == QLatin1String("pending"))
        return {QStringLiteral("pending"), QStringLiteral("Pending"), QStringLiteral("⌛ "), wallet_ink::colour(wallet_ink::Ink::Yellow)};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("failed"), QStringLiteral("Failed"), QStringLiteral("❌ "), wallet_ink::colour(wallet_ink::Ink::Red)};
    // An unknown status gets no translation key, only its own word spelled out: "below_minimum" is
    // shown as "Below Minimum" in grey-blue.
    return {QString(), capitalised_words(status), QStringLiteral("🔄 "), wallet_ink::colour(wallet_ink::Ink::GreyBlue)};
}

HistoryLines history_lines(const QJsonObject &deposit) {
    const QJsonValue method = deposit.value(QLatin1String("method_name"));
    const QString name = method.isUndefined() || method.isNull() ? QStringLiteral("Unknown") : json_util::text(method);
    const QJsonValue amount = deposit.value(QLatin1String("amount"));
    const QString created = json_util::text(deposit.value(QLatin1String("created_at")));
    // The first ten characters of an ISO date-time are its date. The plus sign is added whatever
    // the amount, and a missing or null one reads "+0".
    return {QStringLiteral("💳 ") + name.toUpper(),
            QStringLiteral("+") + plain_number(amount.isUndefined() || amount.isNull() ? QJsonValue(0) : amount) +
                QStringLiteral(" 💰"),
            QStringLiteral("🗓 ") + created.left(10)};
}

}  // namespace deposit_rules
