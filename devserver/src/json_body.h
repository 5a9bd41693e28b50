#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace devserver {

// The JSON object of a request body, with strict typed access: a missing
// or wrong-typed member is an ApiError 400, never a guess.
class JsonBody {
public:
    // An empty body counts as {} so that POSTs without members need none.
    static JsonBody parse(const QByteArray &body);

    qint64 integer(const QString &key) const;
    // An amount of coins as a JSON number, in whole hundredths: more than
    // two decimals, a non-finite value or one beyond any balance is 400.
    // Zero and negative amounts pass; what they mean is the caller's rule.
    qint64 cents(const QString &key) const;
    QString text(const QString &key, int max_length = 256) const;
    // Absent or JSON null gives nullopt; anything but text is refused.
    std::optional<QString> optional_text(const QString &key, int max_length = 256) const;
    const QJsonObject &object() const { return object_; }

private:
    explicit JsonBody(QJsonObject object) : object_(std::move(object)) {}
    QJsonObject object_;
};

// A query parameter as a whole decimal number, or ApiError 400.
qint64 query_integer(const QByteArray &query, const QString &key);
std::optional<QString> query_text(const QByteArray &query, const QString &key);

// Coins are held as whole hundredths; replies show coins as JSON numbers.
double coins(qint64 cents);

}  // namespace devserver
