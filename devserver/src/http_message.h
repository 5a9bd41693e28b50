#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>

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
    // Where the request came from, for limits kept per address.
    QHostAddress peer;

    QByteArray header(const QByteArray &lower_name) const { return headers.value(lower_name); }
};

struct HttpResponseData {
    int status = 200;
    QByteArray content_type = "application/json";
    QByteArray body;
};

// Hands the answer to one request back to its connection: called once, on
// the service's thread, either before the handler returns or later (work
// done off the event loop). A call for a connection that has gone away is
// dropped.
using HttpResponder = std::function<void(HttpResponseData)>;

QByteArray http_reason_phrase(int status);

}  // namespace devserver
