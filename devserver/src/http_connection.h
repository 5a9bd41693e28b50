#pragma once

#include "http_message.h"

#include <QElapsedTimer>
#include <QHostAddress>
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
    // Between requests (and before the first): how long a connection may
    // sit without starting one, and how long when the service is crowded.
    int idle_timeout_ms = 60'000;
    int crowded_idle_timeout_ms = 5'000;
    // From the first byte of a request to its last: a peer that drips its
    // request a byte at a time gets no more time than a slow network needs.
    int request_timeout_ms = 15'000;
    // Answers queued for a peer that does not read them; beyond this no
    // more requests are read from it.
    qint64 max_pending_output = 1024 * 1024;
    // What the socket may hold of received but unparsed bytes.
    qint64 read_buffer_bytes = 64 * 1024;
};

// Requests whose target starts with a given path are not HTTP for this
// front: once their head has arrived whole, the socket is handed over,
// with the head still unread, to whoever speaks the protocol they ask for
// (the room server's WebSocket handshake). `accepts` sees the head first;
// false answers it with 404 here.
struct HttpHandoff {
    QByteArray path_prefix;
    std::function<bool(const QByteArray &head)> accepts;
    std::function<void(QTcpSocket *socket)> take;
};

// One HTTP/1.1 connection: keep-alive and pipelining. Requests are parsed
// as they arrive and answered strictly in arrival order; the next request
// is handed to the handler only once the previous one is answered, so
// requests from any number of connections never interleave inside the
// service, even when an answer is worked out off the event loop.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequestData &, HttpResponder)>;

    HttpConnection(QTcpSocket *socket, Handler handler, const HttpLimits &limits,
                   QObject *parent = nullptr, const HttpHandoff *handoff = nullptr);
    ~HttpConnection() override;

    QTcpSocket *socket() const { return socket_; }
    const QHostAddress &peer() const { return peer_; }
    // Called now and then by the front: cuts off a connection that has been
    // idle, or in the middle of one request, for too long. `crowded` uses
    // the shorter idle limit.
    void check_timeout(bool crowded);

    // Between requests with nothing owed to the peer.
    bool idle() const;
    // How long it has been idle, or has spent on its current request.
    qint64 idle_ms() const { return idle_since_.elapsed(); }
    qint64 request_ms() const { return in_message_ ? request_started_.elapsed() : 0; }
    // True while an answer is being worked out for it: such a connection
    // is never dropped to make room.
    bool answering() const { return waiting_; }
    // Drops the connection at once, to make room for another.
    void drop();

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
    void read_chunks();
    enum class Handoff { NotMine, Waiting, Done };
    // Looks at the unread bytes between two requests: a request for the
    // hand-over path is waited for whole and then handed over.
    Handoff try_handoff();
    void answer_ready_requests();
    // Reads no further: once the requests before it are answered, the
    // connection is refused with `status` (or, with 0, simply closed).
    void stop(int status, const QByteArray &message);
    void deliver(quint64 ticket, HttpResponseData response);
    void send_continue_if_due();
    void write_response(const HttpResponseData &response, bool keep_alive, bool headers_only);
    void fail(int status, const QByteArray &message);
    void close_after_write();
    bool store_pending_header();
    // Adds to the bytes of the request line and headers read so far; false
    // (and a 431 refusal) once they pass the limit.
    bool count_header_bytes(size_t length);

    QTcpSocket *socket_;
    Handler handler_;
    HttpLimits limits_;
    QHostAddress peer_;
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
    const HttpHandoff *handoff_ = nullptr;
    bool awaiting_handoff_ = false;
    // Set by a parser callback that stops parsing: the status to answer.
    int refusal_ = 0;
    // An answer is owed for the request handed to the handler; `ticket_`
    // tells its responder from any earlier one.
    bool waiting_ = false;
    bool in_handler_ = false;
    quint64 ticket_ = 0;
    bool answer_keep_alive_ = true;
    bool answer_headers_only_ = false;
    bool stopped_ = false;
    int stop_status_ = 0;
    QByteArray stop_message_;
    // The request being read asked to be told to go on before its body.
    bool continue_due_ = false;
    // read_available() is running: a nested call (a signal emitted while
    // it writes) only asks it to look again.
    bool reading_ = false;
    bool read_again_ = false;
    // One shared timer of the front compares these with the limits, so no
    // timer is re-armed per request.
    QElapsedTimer request_started_;
    QElapsedTimer idle_since_;
};

}  // namespace devserver
