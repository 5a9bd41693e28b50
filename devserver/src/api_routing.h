#pragma once

#include "api_error.h"
#include "http_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>

// What every dispatcher of the JSON interface reads a request and writes
// its reply with.
namespace devserver::routing {

inline QByteArray json_bytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray json_bytes(const QJsonArray &array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// An id inside a path: decimal digits only, so "12abc", "-1" or "1e3"
// name nothing.
inline qint64 path_id(const QString &text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0 || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        throw ApiError{404, QStringLiteral("Not found")};
    return id;
}

inline void require_method(const HttpRequestData &request, const char *method) {
    if (request.method != method)
        throw ApiError{405, QStringLiteral("Method not allowed")};
}

}  // namespace devserver::routing
