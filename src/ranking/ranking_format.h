#pragma once

#include <QJsonObject>
#include <QString>

class GlobalTranslations;

// Text forms of the ranking screen. Widget-free so the rules can be
// checked without a window.
namespace ranking_format {

// Coins for the prize pool, scores and prizes: 1,000,000 or more in
// millions ("2.35M"), 1,000 or more in thousands ("1.5K"), else the whole
// number ("250") or the amount to the hundredth ("12.5"). Rounding takes
// the nearest hundredth, halves upward, on the decimal value itself, so
// 1,234.5 and 12.345 round like they read, not like their binary fractions.
QString _fmt_coins(double amount);

// An ISO 8601 date-time as "2025-03-01 18:30": every "T" becomes a blank,
// every "Z" goes, and the result is cut to 16 characters. Empty text
// gives "—".
QString _fmt_date(const QString &text);

// The name a leaderboard entry shows: its "email" member when it has one
// (even null), else its "phone"; an empty name becomes "Player #" and the
// "user_id" ("?" without one); more than 22 characters are cut to 19 and
// "...".
QString leader_name(const QJsonObject &entry, const GlobalTranslations &texts);

// A percentage rounded to the hundredth, halves upward: "33.33%".
QString percent(double value);

}  // namespace ranking_format
