#pragma once

#include "wallet/wallet_ink.h"

#include <QJsonObject>
#include <QString>

class GlobalTranslations;

// What one item of the transaction history says, worked out from the
// service's record. Widget-free: the screen only turns it into labels and
// colours.
struct HistoryItem {
    static HistoryItem from_record(const QJsonObject &record, const GlobalTranslations &texts);

    wallet_ink::Tone tone = wallet_ink::Tone::Other;
    QString icon;  // "▶", "↑", "↓" or ""
    QString description;
    // The amount as the player's coins see it: a withdrawal is sent as a
    // positive amount and shown as the minus it is.
    QString amount_text;
    wallet_ink::Ink amount_ink = wallet_ink::Ink::Red;
    QString date;         // the part of "created_at" before its "T"
    QString status_text;  // "" for no status or one of no known word
    wallet_ink::Ink status_ink = wallet_ink::Ink::None;
};
