#pragma once

#include <QString>
#include <optional>

class GlobalTranslations;

// The withdraw button's checks, in the order the player meets them: the
// method first (so an empty form asks for a method), then the amount, the
// phone, and the withdrawable balance. Widget-free so the order and the
// limits can be checked without a window.
struct WithdrawCheck {
    struct Form {
        std::optional<qint64> selected_method;
        QString amount_text;
        QString phone_text;
        double balance = 0.0;
    };

    static WithdrawCheck of(const Form &form, const GlobalTranslations &texts);

    bool ok() const { return message.isEmpty(); }

    // The message to show; empty when the request may go.
    QString message;
    double amount = 0.0;
    QString phone;  // trimmed
};
