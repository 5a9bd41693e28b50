#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace devserver {

// One parsed HTTP request as the service's handlers see it. Header names
// are lower-cased; the path is percent-decoded, the query is kept raw.
struct HttpRequestData {
    QByteArray method;
    QByteArray target;
    QString path;
    QByteArray query;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    bool keep_alive = true;
    bool upgrade = false;

    QByteArray header(const QByteArray &lower_name) const { return headers.value(lower_name); }
};

struct HttpResponseData {
    int status = 200;
    QByteArray content_type = "application/json";
    QByteArray body;
};

QByteArray http_reason_phrase(int status);

}  // namespace devserver
