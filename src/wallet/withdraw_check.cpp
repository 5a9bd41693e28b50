/*
 * Checks a filled-in withdrawal form and returns the cleaned values together with the first
 * objection found. An empty message is what ok() takes as permission to send, so every refusal has
 * to set one.
 */
#include "wallet/withdraw_check.h"

#include "core/global_translations.h"
#include "core/local_text.h"

#include <cmath>

namespace {
// The checks before a withdrawal read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"no_method", u"Please select a withdraw method", u"", u"", u""},
    {u"invalid_amount", u"Please enter a valid amount", u"", u"", u""},
    {u"no_phone", u"Please enter your phone number", u"", u"", u""},
    {u"insufficient", u"Insufficient balance", u"", u"", u""},
};

// Text that does not read as a decimal number counts as 0.
double amount_of(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Infinity and NaN can be typed as words and would parse, so they are turned into 0 too.
    return ok && std::isfinite(value) ? value : 0.0;
}
}  // namespace

WithdrawCheck WithdrawCheck::of(const Form &form, const GlobalTranslations &texts) {
    WithdrawCheck check;
    // Amount and phone are filled in before any check, so they are set even when the form is
    // refused.
    check.amount = amount_of(form.amount_text);
    check.phone = form.phone_text.trimmed();
    if (!form.selected_method) {
        check.message = texts.t(TEXTS, QStringLiteral("no_method"));
    } else if (check.amount <= 0.0) {
        // Unreadable text arrives here as 0 and gets the same message as a zero or negative
        // amount.
        check.message = texts.t(TEXTS, QStringLiteral("invalid_amount"));
    } else if (check.phone.isEmpty()) {
        check.message = texts.t(TEXTS, QStringLiteral("no_phone"));
    } else if (check.amount > form.balance) {
        // Withdrawing the whole balance is allowed: 50 of 50 passes, 50.01 does not.
        check.message = texts.t(TEXTS, QStringLiteral("insufficient"));
    }
    return check;
}
