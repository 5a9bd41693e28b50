#pragma once

#include "core/http_response_parser.h"
#include "core/net_module.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

// Where a connection goes: scheme (TLS or plain), host and port.
struct HttpEndpoint {
    bool tls = false;
    QString host;
    quint16 port = 0;

    bool operator==(const HttpEndpoint &) const = default;
    bool is_valid() const { return !host.isEmpty() && port != 0; }
    // The Host header: the port is written only when it is not the scheme's own.
    QByteArray host_header() const;
};

// One HTTP/1.1 client connection on a byte stream of its own (from the
// network module), driven by the stream's events on the main loop. It
// carries one exchange at a time and may stay open for the next one. It
// never sends a request twice and never follows a redirect: what to do
// after a failure is the caller's choice.
//
// A deadline bounds the whole exchange (connecting, TLS, sending and
// reading); it does not restart when a byte arrives. TLS always verifies the
// server, against exactly the CAs given or else the system's trust store.
class HttpConnection : public QObject, private ByteStream::Events {
    Q_OBJECT
public:
    enum class Failure {
        None,
        CantResolve,
        CantConnect,
        TlsHandshake,
        Connection,    // broken or cut short after the request went out
        NoResponse,    // the request went out and not one byte came back
        Timeout,
        BodyTooLarge,
        Stopped,       // a stream handler asked to stop
    };
    Q_ENUM(Failure)

    using Headers = HttpResponseParser::Headers;
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query, as they go on the request line
        Headers headers;    // sent in this order, after Host
        QByteArray body;
    };
    struct Reply {
        int status = 0;
        Headers headers;
        QByteArray body;  // empty when a body handler took the pieces
    };
    // Called once the status and headers are in; false stops the exchange.
    using HeadHandler = std::function<bool(const Reply &head)>;
    // Called with each piece of the body; false stops the exchange.
    using BodyHandler = std::function<bool(const QByteArray &piece)>;

    explicit HttpConnection(QObject *parent = nullptr);
    ~HttpConnection() override;

    // Changing where to go (or whom to trust) drops an open connection.
    // `trusted_cas` as in TlsClientOptions: empty for the system's store.
    void set_endpoint(const HttpEndpoint &endpoint, const QList<QByteArray> &trusted_cas = {});
    const HttpEndpoint &endpoint() const { return endpoint_; }
    // Fails an exchange whose body grows past this many bytes; -1: no limit.
    void set_body_size_limit(qint64 bytes) { body_size_limit_ = bytes; }
    // A caller that reads only the status and the body can spare the
    // copying of every reply header (`Reply::headers` stays empty).
    void set_keep_reply_headers(bool keep) { parser_.set_keep_headers(keep); }
    void set_stream_handlers(HeadHandler head, BodyHandler body);

    // Connected, idle and fit to carry another request.
    bool is_open() const;
    // An exchange is running or its `finished` is on its way.
    bool is_busy() const { return busy_; }

    // Sends `request` on the open connection, or opens one first. Answers
    // false (and does nothing) while busy or without a valid endpoint.
    // Otherwise `finished` follows exactly once, from the event loop, never
    // from inside this call, unless `close` or destruction comes first.
    bool start(const Request &request, QDeadlineTimer deadline);
    // Drops the connection and any exchange in flight; nothing is emitted.
    void close();

    // Why the last exchange failed, for logs (never holds request data).
    QString error_text() const { return error_text_; }

    // The bytes of a request as they go on the wire.
    static QByteArray serialize(const Request &request, const HttpEndpoint &endpoint);

signals:
    void finished(HttpConnection::Failure failure, const HttpConnection::Reply &reply);

private:
    enum class Phase { Closed, Connecting, Receiving, Idle };

    bool can_reuse() const;
    void open_socket();
    void send_outgoing();
    void drop_socket();
    void stream_connected() override;
    void stream_ready() override;
    void stream_readable() override;
    void stream_error(ByteStream::Error error) override;
    void stream_closed() override;
    void on_peer_closed();
    // Keeps a second descriptor of the connected socket, so that once the
    // socket layer has closed its own on an end of stream, the kind of end
    // (an orderly close or a reset) can still be asked of the system.
    void watch_socket();
    void unwatch_socket();
    bool peer_reset() const;
    void consume(const QByteArray &data);
    bool deliver();
    void complete(Failure failure, const QString &why = {});
    void arm_deadline();
    void on_deadline_timer();
    static void serialize_into(QByteArray &out, const Request &request, const QByteArray &host_header);

    HttpEndpoint endpoint_;
    QByteArray host_header_;  // endpoint_.host_header(), made once per endpoint
    QList<QByteArray> trusted_cas_;
    std::unique_ptr<ByteStream> stream_;
    Phase phase_ = Phase::Closed;
    bool tcp_connected_ = false;
    bool busy_ = false;
    bool finishing_ = false;
    bool reusable_ = false;
    bool broken_ = false;  // the socket failed or closed under this exchange
    bool head_delivered_ = false;
    quint64 generation_ = 0;
    QByteArray outgoing_;
    HttpResponseParser parser_;
    Reply reply_;
    qint64 body_bytes_ = 0;
    qint64 body_size_limit_ = -1;
    HeadHandler head_handler_;
    BodyHandler body_handler_;
    // The deadline of the exchange in flight, and the one timer that
    // watches it. The timer is left running between exchanges and only
    // moved when a deadline comes before its own: a stream of requests on
    // a kept-open connection then costs no timer registration each.
    QDeadlineTimer deadline_{QDeadlineTimer::Forever};
    QDeadlineTimer timer_due_{QDeadlineTimer::Forever};
    QTimer deadline_timer_;
    QString error_text_;
    int watch_fd_ = -1;
};
