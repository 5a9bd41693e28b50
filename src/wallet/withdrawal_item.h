#pragma once

#include "wallet/wallet_ink.h"

#include <QJsonObject>
#include <QString>

class GlobalTranslations;

// What one item of the withdrawals list says, worked out from the
// service's record. Widget-free: the screen only turns it into labels, a
// colour and, for a pending withdrawal, its cancel button.
struct WithdrawalItem {
    static WithdrawalItem from_record(const QJsonObject &record, const GlobalTranslations &texts);

    qint64 id = 0;
    QString method_line;  // "📱 " and the method in upper case
    QString amount_text;  // the amount and "coins"
    QString phone_line;   // "📞 " and the number
    QString date_line;    // "🗓 " and the first ten characters of "created_at"
    QString status_text;  // "" for a status of no known word
    wallet_ink::Ink status_ink = wallet_ink::Ink::None;
    bool can_cancel = false;  // pending only
};
