/*
 * Turns request bodies and query strings into typed values, throwing ApiError 400 with the
 * offending name when a required one is absent or malformed. JsonBody::parse() comes first and
 * yields the object that the member readers look into; the query functions work on the raw query
 * instead. Amounts enter as coins and are held as whole hundredths, and coins() converts them back
 * for replies.
 */
#include "json_body.h"

#include "api_error.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrlQuery>
#include <cmath>

namespace devserver {

namespace {

// JSON numbers are doubles; beyond 2^53 they stop being exact integers.
constexpr double MAX_EXACT_INTEGER = 9007199254740991.0;
// Far above any balance, and small enough that its hundredths stay exact.
constexpr double MAX_COINS = 1e12;

}  // namespace

JsonBody JsonBody::parse(const QByteArray &body) {
    // A body of nothing but whitespace counts as empty too.
    if (body.trimmed().isEmpty())
        return JsonBody(QJsonObject());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON with an array at the top is refused like a syntax error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ApiError{400, QStringLiteral("Request body must be a JSON object")};
    return JsonBody(document.object());
}

qint64 JsonBody::integer(const QString &key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        throw ApiError{400, QStringLiteral("Missing member \"%1\"").arg(key)};
    const double number = value.toDouble(std::nan(""));
    // The test is on the value, not the spelling: 7 and 7.0 pass, 7.5 does not. The range check
    // also keeps the cast below exact.
    if (!value.isDouble() || std::isnan(number) || std::floor(number) != number ||
        std::fabs(number) > MAX_EXACT_INTEGER)
        throw ApiError{400, QStringLiteral("Member \"%1\" must be a whole number").arg(key)};
    return static_cast<qint64>(number);
}

qint64 JsonBody::cents(const QString &key) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        throw ApiError{400, QStringLiteral("Missing member \"%1\"").arg(key)};
    if (!value.isDouble())
        throw ApiError{400, QStringLiteral("Member \"%1\" must be a number").arg(key)};
    const double number = value.toDouble();
    // Checked before scaling: 1e12 coins become 1e14 hundredths, still below 2^53 and well inside
    // qint64.
    if (!std::isfinite(number) || std::fabs(number) > MAX_COINS)
        throw ApiError{400, QStringLiteral("Member \"%1\" is out of range").arg(key)};
    // 12.34 gives 1234 and passes; 12.345 gives about 1234.5, half a hundredth from its rounded
    // value, and is refused below.
    const double hundredths = std::round(number * 100.0);
    // 12.34 is not exactly representable; anything further from a whole
    // hundredth than rounding noise was typed with more decimals.
    if (std::fabs(number * 100.0 - hundredths) > 1e-6)
        throw ApiError{400, QStringLiteral("Member \"%1\" has more than two decimals").arg(key)};
    return static_cast<qint64>(hundredths);
}

// An empty string is present and passes; type and length are checked by optional_text().
QString JsonBody::text(const QString &key, int max_length) const {
    std::optional<QString> value = optional_text(key, max_length);
    if (!value)
        throw ApiError{400, QStringLiteral("Missing member \"%1\"").arg(key)};
    return *value;
}

std::optional<QString> JsonBody::optional_text(const QString &key, int max_length) const {
    const QJsonValue value = object_.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ApiError{400, QStringLiteral("Member \"%1\" must be text").arg(key)};
    QString text = value.toString();
    // The length counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // takes two.
    if (text.size() > max_length)
        throw ApiError{400, QStringLiteral("Member \"%1\" is too long").arg(key)};
    return text;
}

std::optional<QString> query_text(const QByteArray &query, const QString &key) {
    const QUrlQuery parsed(QString::fromUtf8(query));
    if (!parsed.hasQueryItem(key))
        return std::nullopt;
    // A parameter present without a value gives an empty string, not nullopt. If the key is
    // repeated, the first value is taken.
    return parsed.queryItemValue(key, QUrl::FullyDecoded);
}

qint64 query_integer(const QByteArray &query, const QString &key) {
    const std::optional<QString> text = query_text(query, key);
    if (!text)
        throw ApiError{400, QStringLiteral("Missing query parameter \"%1\"").arg(key)};
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // Any 18 digits fit in a qint64. A sign counts towards the 18, and 19 digits are refused even
    // where the value would fit.
    if (!ok || text->size() > 18)
        throw ApiError{400, QStringLiteral("Query parameter \"%1\" must be a whole number").arg(key)};
    return value;
}

double coins(qint64 cents) { return static_cast<double>(cents) / 100.0; }

}  // namespace devserver
