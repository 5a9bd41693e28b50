#include "ranking/ranking_format.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"

#include <QJsonValue>
#include <QList>
#include <QLocale>

#include <cmath>

namespace ranking_format {

namespace {
constexpr int NAME_LIMIT = 22;
constexpr int NAME_CUT = 19;
// Above this a double has no hundredths left to round.
constexpr double DECIMAL_LIMIT = 1e15;

// The name of a player who has none reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"unnamed_player", u"Player #{id}", u"", u"", u""},
};

// |value| / 10^shift in whole hundredths, rounded half upward on the
// shortest decimal text of the value (the digits the service sent), so
// 0.005 steps never land on the wrong side of a binary fraction.
qint64 hundredths(double value, int shift) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude)) {
        return 0;
    }
    if (magnitude >= DECIMAL_LIMIT) {
        return std::llround(magnitude / std::pow(10.0, shift) * 100.0);
    }
    const QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString digits = point < 0 ? text : text.left(point) + text.mid(point + 1);
    // The value is digits / 10^places, and we want it / 10^shift * 100.
    const int places = static_cast<int>(point < 0 ? 0 : text.size() - point - 1) + shift - 2;
    qint64 number = digits.toLongLong();
    if (places <= 0) {
        for (int i = 0; i < -places; ++i) {
            number *= 10;
        }
        return number;
    }
    if (places > 18) {
        return 0;
    }
    qint64 divisor = 1;
    for (int i = 0; i < places; ++i) {
        divisor *= 10;
    }
    return number / divisor + ((number % divisor) * 2 >= divisor ? 1 : 0);
}

// Whole hundredths as the shortest decimal: 150 gives "1.5", 200 gives "2".
QString hundredths_text(qint64 amount) {
    QString text = QString::number(amount / 100);
    const qint64 cents = amount % 100;
    if (cents != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
        if (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
    }
    return text;
}

qsizetype code_point_count(const QString &text) { return text.toUcs4().size(); }

QString first_code_points(const QString &text, qsizetype count) {
    const QList<uint> points = text.toUcs4().mid(0, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
}
}  // namespace

QString _fmt_coins(double amount) {
    const QString sign = amount < 0 && hundredths(amount, 0) != 0 ? QStringLiteral("-") : QString();
    const double magnitude = std::fabs(amount);
    if (magnitude >= 1'000'000.0) {
        return sign + hundredths_text(hundredths(amount, 6)) + QLatin1Char('M');
    }
    if (magnitude >= 1'000.0) {
        return sign + hundredths_text(hundredths(amount, 3)) + QLatin1Char('K');
    }
    return sign + hundredths_text(hundredths(amount, 0));
}

QString _fmt_date(const QString &text) {
    if (text.isEmpty()) {
        return QStringLiteral("—");
    }
    QString shown = text;
    shown.replace(QLatin1Char('T'), QLatin1Char(' '));
    shown.remove(QLatin1Char('Z'));
    return shown.size() >= 16 ? shown.left(16) : shown;
}

QString leader_name(const QJsonObject &entry, const GlobalTranslations &texts) {
    QString name;
    if (entry.contains(QStringLiteral("email"))) {
        name = json_util::text(entry.value(QStringLiteral("email")));
    } else if (entry.contains(QStringLiteral("phone"))) {
        name = json_util::text(entry.value(QStringLiteral("phone")));
    }
    if (name.isEmpty()) {
        const QJsonValue id = entry.value(QStringLiteral("user_id"));
        name = texts.t(TEXTS, QStringLiteral("unnamed_player"),
                       {{QStringLiteral("id"), id.isUndefined() || id.isNull() ? QStringLiteral("?") : json_util::text(id)}});
    }
    if (code_point_count(name) > NAME_LIMIT) {
        name = first_code_points(name, NAME_CUT) + QStringLiteral("...");
    }
    return name;
}

QString percent(double value) {
    const QString sign = value < 0 && hundredths(value, 0) != 0 ? QStringLiteral("-") : QString();
    return sign + hundredths_text(hundredths(value, 0)) + QLatin1Char('%');
}

}  // namespace ranking_format
