#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One request as the scripted service read it off the wire.
struct FakeRequest {
    int index = 0;          // position in the log, from 0
    int connection_id = 0;  // which accepted connection carried it, from 1
    QByteArray method;
    QByteArray target;      // path with the query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order sent
    QByteArray body;

    QByteArray path() const;   // target without the query
    QByteArray query() const;  // after "?", or ""
    QByteArray header(const QByteArray &name) const;  // case-insensitive, "" when absent
    QJsonObject json() const;  // body as an object, {} when it is not one
};

// How the scripted service answers one request.
struct FakeReply {
    enum class Framing { ContentLength, Chunked, CloseDelimited };

    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides the framing header
    Framing framing = Framing::ContentLength;
    int delay_ms = 0;               // wait this long before answering
    int header_delay_ms = 0;        // alias kept for readability of fault tests
    bool close_after = false;       // close the connection after the reply
    bool close_without_reply = false;  // read the request, answer nothing, close
    bool reset_mid_body = false;    // send headers and half the body, then abort
    qint64 truncate_body_to = -1;   // send only this many body bytes, then close
    QByteArray raw;                 // when set, sent as is instead of a built reply
    bool hold = false;              // answer later through FakeService::release
    int trickle_ms = 0;             // send the reply one byte every this many ms

    static FakeReply json(const QJsonValue &value, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200);
    // No answer until the test gives one through FakeService::release.
    static FakeReply held();
};

// A scripted HTTP/1.1 service on 127.0.0.1 for tests: keep-alive, per-test
// handlers that see every request, scripted faults, and a log of what
// arrived. Optionally speaks TLS with a certificate made at test time.
//
// Requests on one connection are answered strictly in the order they came;
// a request that arrives while an earlier one is still being answered waits
// (and is already in the log). A request that says "Connection: close" gets
// its reply and then the connection is closed.
class FakeService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>", or https when TLS is on.
    QString base_url() const;

    // The handler sees each request after the routes found no match. With
    // neither, a request is answered 404 with a JSON failure envelope.
    void set_handler(Handler handler);
    // Answers `method` + `path` (no query) with a reply, every time.
    void route(const QByteArray &method, const QByteArray &path, const FakeReply &reply);
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    void clear_routes();

    // Answers a request whose reply was scripted with `hold`. Does nothing
    // when that request is not held (or its connection is gone).
    void release(int request_index, const FakeReply &reply);
    int held_count() const { return int(held_.size()); }

    QList<FakeRequest> log() const { return log_; }
    int count(const QByteArray &method, const QByteArray &path) const;
    void clear_log() { log_.clear(); }
    int connections_accepted() const { return connections_accepted_; }
    int open_connections() const;
    // Closes every connection that is not in the middle of an exchange.
    void close_idle_connections();

    // Waits on the event loop until `n` requests have arrived in all.
    bool wait_for_requests(int n, int timeout_ms = 5000);

    // TLS with a leaf certificate signed by the given CA key and certificate.
    // Applies to the connections accepted from then on.
    void enable_tls(const QSslCertificate &certificate, const QSslKey &key);

signals:
    void request_received(const FakeRequest &request);

private:
    struct Connection;
    struct Held {
        Connection *connection = nullptr;
        FakeRequest request;
        bool keep_alive = true;
    };
    class Server;

    void on_new_connection();
    void on_ready_read(Connection *c);
    void on_request_parsed(Connection *c);
    void answer_next(Connection *c);
    void dispatch(Connection *c, const FakeRequest &request, bool keep_alive);
    void send_reply(Connection *c, const FakeRequest &request, const FakeReply &reply,
                    bool keep_alive);
    void write_reply(Connection *c, const FakeReply &reply, bool keep_alive);
    void trickle(Connection *c, QByteArray bytes, int interval_ms, bool close);
    void reply_done(Connection *c, bool close);
    void reset_connection(Connection *c);
    void drop_connection(Connection *c);
    FakeReply route_reply(const FakeRequest &request);

    QTcpServer *server_ = nullptr;
    QList<Connection *> connections_;
    QList<QPair<QPair<QByteArray, QByteArray>, Handler>> routes_;
    Handler handler_;
    QList<FakeRequest> log_;
    QHash<int, Held> held_;
    int connections_accepted_ = 0;
    bool tls_ = false;
    QSslCertificate certificate_;
    QSslKey key_;
};

// A loopback port on which nobody listens, for tests of a service that
// cannot be reached; it is held for the whole test run, so nothing else
// takes it meanwhile. Every call answers the same port.
quint16 closed_port();
