#pragma once

#include "http_message.h"

#include <QElapsedTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <http_parser.h>

class QTcpSocket;

namespace devserver {

// Limits that keep one connection from holding the service's memory or
// its attention: a slow or hostile peer is cut off, never waited for.
struct HttpLimits {
    int max_header_bytes = 16 * 1024;
    int max_body_bytes = 64 * 1024;
    int idle_timeout_ms = 60'000;
    int request_timeout_ms = 15'000;
    qint64 max_pending_output = 1024 * 1024;
};

// One HTTP/1.1 connection: keep-alive and pipelining. Requests are parsed
// as they arrive and answered strictly in arrival order; the handler runs
// to completion for each one before the next is looked at, so requests
// from any number of connections never interleave inside the service.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponseData(const HttpRequestData &)>;

    HttpConnection(QTcpSocket *socket, Handler handler, const HttpLimits &limits,
                   QObject *parent = nullptr);
    ~HttpConnection() override;

    QTcpSocket *socket() const { return socket_; }
    // Called now and then by the front: cuts off a connection that has been
    // idle, or stuck in the middle of a request, for too long.
    void check_timeout();

signals:
    void closed();

private:
    static int on_message_begin(http_parser *parser);
    static int on_url(http_parser *parser, const char *at, size_t length);
    static int on_header_field(http_parser *parser, const char *at, size_t length);
    static int on_header_value(http_parser *parser, const char *at, size_t length);
    static int on_headers_complete(http_parser *parser);
    static int on_body(http_parser *parser, const char *at, size_t length);
    static int on_message_complete(http_parser *parser);

    void read_available();
    void answer_ready_requests();
    void write_response(const HttpResponseData &response, bool keep_alive, bool headers_only);
    void fail(int status, const QByteArray &message);
    void close_after_write();
    void store_pending_header();
    // Adds to the bytes of the request line and headers read so far; false
    // (and a 431 refusal) once they pass the limit.
    bool count_header_bytes(size_t length);
    void touch() { last_activity_.restart(); }

    QTcpSocket *socket_;
    Handler handler_;
    HttpLimits limits_;
    http_parser parser_{};
    http_parser_settings settings_{};
    HttpRequestData current_;
    QByteArray header_field_;
    QByteArray header_value_;
    bool in_header_value_ = false;
    int header_bytes_ = 0;
    bool in_message_ = false;
    std::deque<HttpRequestData> ready_;
    bool closing_ = false;
    // Set by a parser callback that stops parsing: the status to answer.
    int refusal_ = 0;
    // Restarted on every byte received; one shared timer of the front
    // compares it with the limits, so no timer is re-armed per request.
    QElapsedTimer last_activity_;
};

}  // namespace devserver
