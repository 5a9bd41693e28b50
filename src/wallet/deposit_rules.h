#pragma once

#include "wallet/deposit_method.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class GlobalTranslations;

// The deposit screen's rules and texts, apart from any widget: what the
// deposit button does with what is on screen, the location choices, the
// lines of a choice and of a history item.
namespace deposit_rules {

inline const QString TRANSFER_METHOD = QStringLiteral("withdraw_balance");

struct CountryChoice {
    QString code;   // sent to the service; "" lets it decide
    QString label;  // the same in every language
};
const QList<CountryChoice> &country_choices();

// "/deposits/methods", with "?country=" and the code when one is chosen.
QString methods_path(const QString &selected_country);
// "📍 " and the country the service reported ("?" when none), two blanks.
QString location_text(const QString &detected_country);

// The amount field's text as a number: trimmed, read as a decimal; text
// that does not read as a finite number counts as 0.
double read_amount(const QString &text);

// What one press of the deposit button leads to, in the order the checks
// are made.
enum class Step {
    PersonalAddress,    // the chosen method has its own address: no amount needed
    EmptyAmount,        // "Please enter an amount"
    AmountNotPositive,  // "Amount must be greater than 0"
    NoMethod,           // "Please select a deposit method"
    Transfer,
    PaymentIntent,
    TransactionHash,
    External,
};
struct Decision {
    Step step;
    double amount = 0.0;
};
// `chosen` is the record of `selected_method`, or nullptr (nothing chosen,
// the transfer choice, or a name no longer listed).
Decision decide(const QString &amount_text, const QString &selected_method,
                const DepositMethod *chosen);
// The error text of a refusing step; "" for the others.
QString refusal_text(Step step, const GlobalTranslations &texts);

// The transfer's own check against the withdrawable balance: the error
// text when the amount is above it, nullopt when it may be sent (an amount
// equal to the balance is sent).
std::optional<QString> transfer_refusal(double amount, double real_balance, const GlobalTranslations &texts);
QString transfer_success_text(const QJsonValue &moved, const GlobalTranslations &texts);

// Coins as a plain decimal number: 25 gives "25", 12.5 gives "12.5".
QString plain_number(const QJsonValue &value);

// A history record's status as shown: text, and the colour that carries
// its meaning.
struct StatusLook {
    QString key;       // translation key, "" for a word the screen spells itself
    QString fallback;  // the English text (or the spelled word)
    QString sign;
    QColor colour;
};
StatusLook status_look(const QString &status);
// "below_minimum" gives "Below Minimum".
QString capitalised_words(const QString &word);

struct HistoryLines {
    QString method;  // "💳 " and the method in capitals
    QString amount;  // "+25 💰"
    QString date;    // "🗓 " and year-month-day
};
HistoryLines history_lines(const QJsonObject &deposit);

}  // namespace deposit_rules
