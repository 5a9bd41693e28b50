#include "core/game_format.h"

#include <QList>
#include <QStringList>

#include <cmath>

namespace game_format {

namespace {
// Six places is finer than any coin amount the service deals in, and
// coarse enough to hide the binary rounding of the JSON reader.
constexpr int AMOUNT_PLACES = 6;

// Characters counted as code points, so that a local part with a letter
// outside the basic plane is never cut between its two halves.
QString code_points(const QList<uint> &points, qsizetype from, qsizetype count) {
    const QList<uint> part = points.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(part.constData()), part.size());
}
}  // namespace

QString decimal_number(double value) {
    if (!std::isfinite(value)) {
        return QStringLiteral("0.0");
    }
    QString text = QString::number(value, 'f', AMOUNT_PLACES);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.append(QLatin1Char('0'));
    }
    // A tiny negative amount rounds to "-0.0", which means nothing to a player.
    if (text == QLatin1String("-0.0")) {
        text = QStringLiteral("0.0");
    }
    return text;
}

QString seconds(double value) { return QString::number(value, 'f', 2); }

QString mask_email(const QString &text) {
    if (text.isEmpty()) {
        return QStringLiteral("Unknown");
    }
    const QStringList pieces = text.split(QLatin1Char('@'));
    if (pieces.size() != 2) {
        return text;
    }
    const QList<uint> local = pieces.at(0).toUcs4();
    const QString &domain = pieces.at(1);
    if (local.size() <= 3) {
        return code_points(local, 0, 1) + QStringLiteral("**@") + domain;
    }
    return code_points(local, 0, 2) + QStringLiteral("**") + code_points(local, local.size() - 1, 1) +
           QLatin1Char('@') + domain;
}

}  // namespace game_format
