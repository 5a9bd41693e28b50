/*
 * Converts loosely typed JSON values into text, whole numbers or reals, and parses a body into an
 * object. Each reader branches on the type the value really has and ends in an empty text or the
 * caller's fallback when nothing fits. They keep no state, so they can be called in any order.
 */
#include "core/json_util.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace json_util {

namespace {
bool is_whole(double d) {
    // The bound lies just under 2^53 (about 9.007e15), below which a double holds every whole
    // number exactly, so the cast in text() loses nothing.
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15;
}
}  // namespace

QString text(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Fifteen digits hide binary rounding: 0.1 gives "0.1", where seventeen would give
        // "0.10000000000000001".
        return is_whole(d) ? QString::number(static_cast<qint64>(d)) : QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

qint64 integer(const QJsonValue &value, qint64 fallback) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Casting a double outside the qint64 range is undefined, so the limit stays below 2^63,
        // about 9.22e18.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) {
            return fallback;
        }
        return static_cast<qint64>(d);
    }
    if (value.isString()) {
        bool ok = false;
        const QString s = value.toString().trimmed();
        // Tried before the double so that long digit strings keep every digit; "7.9" fails here
        // and becomes 7 below.
        const qint64 n = s.toLongLong(&ok);
        if (ok) {
            return n;
        }
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.0e18) {
            return static_cast<qint64>(d);
        }
    }
    return fallback;
}

double real(const QJsonValue &value, double fallback) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : fallback;
    }
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return fallback;
}

// The text "0", false, and empty arrays or objects all answer false.
bool is_empty_zero_or_null(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return true;
    case QJsonValue::String:
        return value.toString().isEmpty();
    case QJsonValue::Double:
        return value.toDouble() == 0.0;
    default:
        return false;
    }
}

std::optional<QJsonObject> parse_object(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

}  // namespace json_util
