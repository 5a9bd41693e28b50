#include "wallet/withdraw_check.h"

#include <cmath>

namespace {
// Text that does not read as a decimal number counts as 0.
double amount_of(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}
}  // namespace

WithdrawCheck WithdrawCheck::of(const Form &form) {
    WithdrawCheck check;
    check.amount = amount_of(form.amount_text);
    check.phone = form.phone_text.trimmed();
    if (!form.selected_method) {
        check.message = QStringLiteral("Please select a withdraw method");
    } else if (check.amount <= 0.0) {
        check.message = QStringLiteral("Please enter a valid amount");
    } else if (check.phone.isEmpty()) {
        check.message = QStringLiteral("Please enter your phone number");
    } else if (check.amount > form.balance) {
        check.message = QStringLiteral("Insufficient balance");
    }
    return check;
}
