#include "support/fake_service.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <http_parser.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <deque>
#include <memory>

namespace {

QByteArray reason_phrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray chunked(const QByteArray &body) {
    // Several chunks rather than one, so that readers meet chunk boundaries.
    QByteArray out;
    const qsizetype piece = qMax<qsizetype>(1, (body.size() + 2) / 3);
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.mid(at, piece);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

}  // namespace

// ---------------------------------------------------------------- requests

QByteArray FakeRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray FakeRequest::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray FakeRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

QJsonObject FakeRequest::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

FakeReply FakeReply::json(const QJsonValue &value, int status) {
    FakeReply reply;
    reply.status = status;
    if (value.isObject()) {
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // A document holds only objects and arrays; a bare value is written
        // as the inside of a one-element array.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        reply.body = wrapped.mid(1, wrapped.size() - 2);
    }
    reply.headers.emplaceBack("Content-Type", "application/json");
    return reply;
}

FakeReply FakeReply::text(const QByteArray &body, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.emplaceBack("Content-Type", "text/plain; charset=utf-8");
    return reply;
}

FakeReply FakeReply::held() {
    FakeReply reply;
    reply.hold = true;
    return reply;
}

// ------------------------------------------------------------- connections

struct FakeService::Connection : QObject {
    struct Incoming {
        FakeRequest request;
        bool keep_alive = true;
    };

    int id = 0;
    QTcpSocket *socket = nullptr;
    http_parser parser{};
    FakeRequest building;
    bool in_value = false;
    bool new_field = true;
    bool reading = false;    // part of a request has arrived
    std::deque<Incoming> parsed;   // complete, not yet logged
    std::deque<Incoming> waiting;  // logged, waiting for their turn
    bool answering = false;  // a reply is due or being written
    bool closing = false;    // nothing more is read or answered
    bool dead = false;

    static Connection *of(http_parser *p) { return static_cast<Connection *>(p->data); }

    static int on_message_begin(http_parser *p) {
        Connection *c = of(p);
        c->building = FakeRequest();
        c->building.connection_id = c->id;
        c->in_value = false;
        c->new_field = true;
        c->reading = true;
        return 0;
    }
    static int on_url(http_parser *p, const char *at, size_t len) {
        of(p)->building.target.append(at, qsizetype(len));
        return 0;
    }
    static int on_header_field(http_parser *p, const char *at, size_t len) {
        Connection *c = of(p);
        if (c->in_value || c->new_field) {
            c->building.headers.emplaceBack();
            c->in_value = false;
            c->new_field = false;
        }
        c->building.headers.last().first.append(at, qsizetype(len));
        return 0;
    }
    static int on_header_value(http_parser *p, const char *at, size_t len) {
        Connection *c = of(p);
        c->in_value = true;
        c->building.headers.last().second.append(at, qsizetype(len));
        return 0;
    }
    static int on_headers_complete(http_parser *p) {
        of(p)->building.method = http_method_str(static_cast<http_method>(p->method));
        return 0;
    }
    static int on_body(http_parser *p, const char *at, size_t len) {
        of(p)->building.body.append(at, qsizetype(len));
        return 0;
    }
    static int on_message_complete(http_parser *p) {
        Connection *c = of(p);
        c->parsed.push_back({c->building, http_should_keep_alive(p) != 0});
        c->building = FakeRequest();
        c->reading = false;
        return 0;
    }

    http_parser_settings settings = [] {
        http_parser_settings v;
        http_parser_settings_init(&v);
        v.on_message_begin = on_message_begin;
        v.on_url = on_url;
        v.on_header_field = on_header_field;
        v.on_header_value = on_header_value;
        v.on_headers_complete = on_headers_complete;
        v.on_body = on_body;
        v.on_message_complete = on_message_complete;
        return v;
    }();
};

// Hands out TLS sockets when TLS is on; plain ones otherwise.
class FakeService::Server : public QTcpServer {
public:
    explicit Server(FakeService *service) : QTcpServer(service), service_(service) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        if (!service_->tls_) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(service_->certificate_);
        socket->setPrivateKey(service_->key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);  // no client certificates
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    FakeService *service_;
};

// ----------------------------------------------------------------- service

FakeService::FakeService(QObject *parent) : QObject(parent) {
    server_ = new Server(this);
    connect(server_, &QTcpServer::newConnection, this, &FakeService::on_new_connection);
}

FakeService::~FakeService() {
    for (Connection *c : std::as_const(connections_)) {
        c->socket->disconnect();
        c->socket->abort();
    }
}

bool FakeService::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 FakeService::port() const { return server_->serverPort(); }

QString FakeService::base_url() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port());
}

void FakeService::set_handler(Handler handler) { handler_ = std::move(handler); }

void FakeService::route(const QByteArray &method, const QByteArray &path, const FakeReply &reply) {
    route(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeService::route(const QByteArray &method, const QByteArray &path, Handler handler) {
    routes_.append({{method, path}, std::move(handler)});
}

void FakeService::clear_routes() { routes_.clear(); }

void FakeService::enable_tls(const QSslCertificate &certificate, const QSslKey &key) {
    tls_ = true;
    certificate_ = certificate;
    key_ = key;
}

int FakeService::count(const QByteArray &method, const QByteArray &path) const {
    int n = 0;
    for (const FakeRequest &r : log_) {
        if (r.method == method && r.path() == path) {
            ++n;
        }
    }
    return n;
}

int FakeService::open_connections() const { return int(connections_.size()); }

void FakeService::close_idle_connections() {
    const QList<Connection *> all = connections_;
    for (Connection *c : all) {
        bool held = false;
        for (const Held &h : std::as_const(held_)) {
            held = held || h.connection == c;
        }
        if (c->dead || c->reading || c->answering || !c->waiting.empty() || held) {
            continue;
        }
        c->closing = true;
        c->socket->disconnectFromHost();
    }
}

bool FakeService::wait_for_requests(int n, int timeout_ms) {
    if (log_.size() >= n) {
        return true;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &FakeService::request_received, &loop, [&] {
        if (log_.size() >= n) {
            loop.quit();
        }
    });
    limit.start(timeout_ms);
    loop.exec();
    return log_.size() >= n;
}

void FakeService::release(int request_index, const FakeReply &reply) {
    const auto it = held_.constFind(request_index);
    if (it == held_.constEnd()) {
        return;
    }
    const Held held = *it;
    held_.erase(it);
    if (!connections_.contains(held.connection) || held.connection->dead) {
        return;
    }
    FakeReply now = reply;
    now.hold = false;
    send_reply(held.connection, held.request, now, held.keep_alive);
}

void FakeService::on_new_connection() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        auto *c = new Connection;
        c->setParent(this);
        c->id = ++connections_accepted_;
        c->socket = socket;
        socket->setParent(c);
        http_parser_init(&c->parser, HTTP_REQUEST);
        c->parser.data = c;
        connections_.append(c);
        connect(socket, &QTcpSocket::readyRead, c, [this, c] { on_ready_read(c); });
        connect(socket, &QTcpSocket::disconnected, c, [this, c] { drop_connection(c); });
        if (socket->bytesAvailable() > 0) {
            on_ready_read(c);
        }
    }
}

void FakeService::on_ready_read(Connection *c) {
    const QByteArray data = c->socket->readAll();
    if (c->closing || c->dead || c->parser.upgrade) {
        return;
    }
    http_parser_execute(&c->parser, &c->settings, data.constData(), size_t(data.size()));
    const bool broken = HTTP_PARSER_ERRNO(&c->parser) != HPE_OK;
    on_request_parsed(c);
    if (broken && !c->closing) {
        c->closing = true;
        c->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        c->socket->disconnectFromHost();
    }
}

void FakeService::on_request_parsed(Connection *c) {
    QPointer<Connection> alive(c);
    while (alive && !c->parsed.empty()) {
        Connection::Incoming incoming = std::move(c->parsed.front());
        c->parsed.pop_front();
        incoming.request.index = int(log_.size());
        log_.append(incoming.request);
        c->waiting.push_back(incoming);
        emit request_received(incoming.request);
    }
    if (alive) {
        answer_next(c);
    }
}

void FakeService::answer_next(Connection *c) {
    if (c->dead || c->closing || c->answering || c->waiting.empty()) {
        return;
    }
    Connection::Incoming next = std::move(c->waiting.front());
    c->waiting.pop_front();
    c->answering = true;
    dispatch(c, next.request, next.keep_alive);
}

FakeReply FakeService::route_reply(const FakeRequest &request) {
    for (const auto &r : std::as_const(routes_)) {
        if (r.first.first == request.method && r.first.second == request.path()) {
            return r.second(request);
        }
    }
    if (handler_) {
        return handler_(request);
    }
    return FakeReply::json(QJsonObject{{"success", false}, {"message", "Not found"}}, 404);
}

void FakeService::dispatch(Connection *c, const FakeRequest &request, bool keep_alive) {
    QPointer<Connection> alive(c);
    const FakeReply reply = route_reply(request);
    if (alive && !c->dead) {
        send_reply(c, request, reply, keep_alive);
    }
}

void FakeService::send_reply(Connection *c, const FakeRequest &request, const FakeReply &reply,
                             bool keep_alive) {
    if (reply.hold) {
        held_.insert(request.index, {c, request, keep_alive});
        return;
    }
    const int delay = qMax(reply.delay_ms, reply.header_delay_ms);
    if (delay > 0) {
        QTimer::singleShot(delay, c, [this, c, reply, keep_alive] {
            if (!c->dead) {
                write_reply(c, reply, keep_alive);
            }
        });
        return;
    }
    write_reply(c, reply, keep_alive);
}

void FakeService::write_reply(Connection *c, const FakeReply &reply, bool keep_alive) {
    if (reply.close_without_reply) {
        reply_done(c, true);
        return;
    }
    QByteArray bytes;
    bool close = reply.close_after || !keep_alive;
    if (!reply.raw.isEmpty()) {
        bytes = reply.raw;
    } else {
        using Framing = FakeReply::Framing;
        close = close || reply.framing == Framing::CloseDelimited || reply.truncate_body_to >= 0 ||
                reply.reset_mid_body;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                          reason_phrase(reply.status) + "\r\n";
        for (const auto &h : reply.headers) {
            head += h.first + ": " + h.second + "\r\n";
        }
        QByteArray body = reply.body;
        if (reply.framing == Framing::ContentLength) {
            head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        } else if (reply.framing == Framing::Chunked) {
            head += "Transfer-Encoding: chunked\r\n";
            body = chunked(reply.body);
        }
        if (close) {
            head += "Connection: close\r\n";
        }
        head += "\r\n";
        if (reply.reset_mid_body) {
            c->socket->write(head + body.left(body.size() / 2));
            reset_connection(c);
            return;
        }
        if (reply.truncate_body_to >= 0) {
            body.truncate(qMin<qint64>(reply.truncate_body_to, body.size()));
        }
        bytes = head + body;
    }
    if (reply.trickle_ms > 0) {
        trickle(c, bytes, reply.trickle_ms, close);
        return;
    }
    c->socket->write(bytes);
    reply_done(c, close);
}

void FakeService::trickle(Connection *c, QByteArray bytes, int interval_ms, bool close) {
    auto *timer = new QTimer(c);
    timer->setInterval(interval_ms);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, c, [this, c, timer, bytes, sent, close] {
        if (c->dead) {
            timer->stop();
            return;
        }
        c->socket->write(bytes.mid(*sent, 1));
        if (++*sent >= bytes.size()) {
            timer->stop();
            timer->deleteLater();
            reply_done(c, close);
        }
    });
    timer->start();
}

void FakeService::reply_done(Connection *c, bool close) {
    c->answering = false;
    if (close) {
        c->closing = true;
        c->socket->disconnectFromHost();
        return;
    }
    answer_next(c);
}

void FakeService::reset_connection(Connection *c) {
    // Push what was written to the kernel, then close with SO_LINGER 0 so the
    // peer gets a reset instead of an orderly end of stream.
    c->socket->flush();
    const qintptr fd = c->socket->socketDescriptor();
    if (fd >= 0) {
        const linger hard{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    c->closing = true;
    c->socket->abort();
    drop_connection(c);
}

void FakeService::drop_connection(Connection *c) {
    if (c->dead) {
        return;
    }
    c->dead = true;
    connections_.removeAll(c);
    for (auto it = held_.begin(); it != held_.end();) {
        it = it->connection == c ? held_.erase(it) : std::next(it);
    }
    c->socket->disconnect(c);
    c->deleteLater();
}

quint16 closed_port() {
    // A socket bound to the port and never listening: a connection to it is
    // refused, and while it stays bound no other socket gets the port, not
    // a server of another test and not a client the kernel would otherwise
    // give that very port as its own (and so connect it to itself). It
    // stays bound until the test process ends.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            qFatal("closed_port: no loopback port could be reserved");
        }
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}
