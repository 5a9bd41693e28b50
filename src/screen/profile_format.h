#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class GlobalTranslations;

// What the profile screen shows for each field of the service's profile
// reply, widget-free. Throughout, a text value that is missing, empty,
// JSON null or the text "null" counts as absent.
namespace profile_format {

bool is_absent(const QJsonValue &value);
// The value as text ("-" when absent). Numbers keep their shortest form.
QString text_or_dash(const QJsonValue &value);

// The phone; else the part of the e-mail address before the first "@";
// else "Player #" and the id ("?" without one).
QString display_name(const QJsonObject &profile, const GlobalTranslations &texts);
// "#" and the id; "#" alone without one.
QString user_id(const QJsonObject &profile);
// "+509 - Haiti" with both; the name alone; the code alone; else "-".
QString country(const QJsonObject &profile);
// A service time ("2024-05-01T13:45:10.123Z") as day/month/year, two
// blanks and the 12-hour hour with "h" and am/pm: "01/05/2024  1hpm".
// Absent gives "-"; a text that is not a date and a time is shown as is.
QString date(const QJsonValue &value);

// Amounts with two decimals and " coins": "12.50 coins".
QString coins(const QJsonValue &value, const GlobalTranslations &texts);
// Whole numbers; 0 when absent or not a number.
QString whole(const QJsonValue &value);
// "total_games" when the reply has it, else wins + losses + draws.
QString total_games(const QJsonObject &profile);
// At most one decimal and "%": "66.7%", "50%".
QString win_rate(const QJsonValue &value);

// The referral code, "" when absent: without one there is nothing to copy.
QString referral_code(const QJsonObject &profile);
// The service base address, "/join?ref=" and the code, as is.
QString referral_link(const QString &base_url, const QString &code);

}  // namespace profile_format
