/*
 * Turns single values of the profile reply into the strings ProfilePage puts on screen. The
 * functions hold no state, so they can be called in any order. Text fields pass through is_absent
 * and present_text, which fold the kinds of missing value into one empty string, and each caller
 * then picks its own fallback. Amounts and counts go through json_util with a zero default
 * instead, so they show a number even when the field is missing.
 */
#include "screen/profile_format.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"

#include <QStringList>

namespace profile_format {

namespace {

// The profile's words read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"player", u"Player #{id}", u"", u"", u""},
    {u"coins", u"{amount} coins", u"", u"", u""},
};

// A missing key gives an undefined value, which is_absent treats like null, so callers need no
// check of their own.
QJsonValue field(const QJsonObject &profile, const char *key) { return profile.value(QLatin1String(key)); }

QString present_text(const QJsonValue &value) { return is_absent(value) ? QString() : json_util::text(value); }

}  // namespace

bool is_absent(const QJsonValue &value) {
    if (value.isString()) {
        // The match is exact: "NULL" or a single blank still counts as a value.
        const QString text = value.toString();
        return text.isEmpty() || text == QLatin1String("null");
    }
    // Numbers are values; null, undefined and anything the screen cannot
    // show as text (objects, arrays) are not.
    return !value.isDouble() && !value.isBool();
}

QString text_or_dash(const QJsonValue &value) {
    const QString text = present_text(value);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString display_name(const QJsonObject &profile, const GlobalTranslations &texts) {
    const QString phone = present_text(field(profile, "phone"));
    if (!phone.isEmpty()) {
        return phone;
    }
    const QString email = present_text(field(profile, "email"));
    // "ann@site" gives "ann". An address that starts with "@" gives an empty part and falls
    // through to the id.
    const QString local_part = email.section(QLatin1Char('@'), 0, 0);
    if (!local_part.isEmpty()) {
        return local_part;
    }
    const QString id = present_text(field(profile, "id"));
    return texts.t(TEXTS, QStringLiteral("player"), {{QStringLiteral("id"), id.isEmpty() ? QStringLiteral("?") : id}});
}

// ProfilePage compares the result with a bare "#" to learn that there is no id, so both must
// change together.
QString user_id(const QJsonObject &profile) { return QLatin1Char('#') + present_text(field(profile, "id")); }

QString country(const QJsonObject &profile) {
    const QString code = present_text(field(profile, "country_code"));
    const QString name = present_text(field(profile, "country"));
    if (!code.isEmpty() && !name.isEmpty()) {
        return code + QStringLiteral(" - ") + name;
    }
    if (!name.isEmpty()) {
        return name;
    }
    return code.isEmpty() ? QStringLiteral("-") : code;
}

QString date(const QJsonValue &value) {
    const QString raw = present_text(value);
    if (raw.isEmpty()) {
        return QStringLiteral("-");
    }
    // "2024-05-01T13:45:10.123Z" becomes "2024-05-01 13:45:10" here. Without a fraction the "Z"
    // stays on the seconds, which are not read. The untouched raw text is kept for the early
    // returns below.
    QString text = raw;
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        text.truncate(dot);
    }
    const QStringList pieces = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        return raw;
    }
    const QStringList day = pieces[0].split(QLatin1Char('-'));
    const QStringList time = pieces[1].split(QLatin1Char(':'));
    if (day.size() < 3 || time.size() < 2) {
        return raw;
    }
    // Only the hour is checked as a number; day, month and year are passed on as text, so "05"
    // keeps its zero.
    bool is_number = false;
    const int hour = time[0].toInt(&is_number);
    if (!is_number || hour < 0 || hour > 23) {
        return raw;
    }
    // Hour 0 gives "12ham", 12 gives "12hpm" and 13 gives "1hpm". No time zone shift is applied.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return day[2] + QLatin1Char('/') + day[1] + QLatin1Char('/') + day[0] + QStringLiteral("  ") +
           QString::number(twelve) + QLatin1Char('h') + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString coins(const QJsonValue &value, const GlobalTranslations &texts) {
    return texts.t(TEXTS, QStringLiteral("coins"),
                   {{QStringLiteral("amount"), QString::number(json_util::real(value, 0.0), 'f', 2)}});
}

QString whole(const QJsonValue &value) { return QString::number(json_util::integer(value, 0)); }

QString total_games(const QJsonObject &profile) {
    const QJsonValue total = field(profile, "total_games");
    // A total of 0 is a value and is shown as it stands; the sum is for a missing total.
    if (!is_absent(total)) {
        return whole(total);
    }
    return QString::number(json_util::integer(field(profile, "wins")) + json_util::integer(field(profile, "losses")) +
                           json_util::integer(field(profile, "draws")));
}

QString win_rate(const QJsonValue &value) {
    const double rate = json_util::real(value, 0.0);
    // Rounding comes before the ending is cut, so 49.96 becomes "50.0" and then "50%".
    // QString::number writes a dot in every locale, which the test for ".0" relies on.
    QString text = QString::number(rate, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text + QLatin1Char('%');
}

QString referral_code(const QJsonObject &profile) { return present_text(field(profile, "referral_code")); }

QString referral_link(const QString &base_url, const QString &code) {
    return base_url + QStringLiteral("/join?ref=") + code;
}

}  // namespace profile_format
