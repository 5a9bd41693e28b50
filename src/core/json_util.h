#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Readers that turn whatever the service sent into the type a caller needs,
// never failing: a service that sends a number where text is expected (or
// the reverse) must not crash a screen or corrupt a record.
namespace json_util {

// Text form: strings as they are, whole numbers without a fraction
// ("5", not "5.0"), other numbers in their shortest form, booleans as
// "true"/"false", anything else "".
QString text(const QJsonValue &value);
// Whole number: numbers truncated toward zero, numeric text parsed, else
// the fallback.
qint64 integer(const QJsonValue &value, qint64 fallback = 0);
// Real number: numbers, numeric text, else the fallback.
double real(const QJsonValue &value, double fallback = 0.0);
// True for an absent or null member, "" and the number 0.
bool is_empty_zero_or_null(const QJsonValue &value);

// The body as a JSON object; nullopt for anything else (empty, not JSON,
// an array, a bare value).
std::optional<QJsonObject> parse_object(const QByteArray &body);

}  // namespace json_util
