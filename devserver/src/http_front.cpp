/*
 * Accepts sockets from a plain or TLS listener, wraps each in an HttpConnection and decides who
 * stays when places run short. The connection set and the count per address change together:
 * accept_pending() adds to both and forget() takes from both, whether a connection closed or
 * make_room() picked it. A timer started in the constructor drives the timeout checks.
 */
#include "http_front.h"

#include "tls_listener.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace devserver {

namespace {

// One peer seen over IPv4 and over IPv4-mapped IPv6 is one address.
QHostAddress address_key(const QHostAddress &address) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

}  // namespace

HttpFront::HttpFront(HttpConnection::Handler handler, HttpLimits limits, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits) {
    timeout_timer_.setInterval(1000);
    connect(&timeout_timer_, &QTimer::timeout, this, &HttpFront::check_timeouts);
    timeout_timer_.start();
}

HttpFront::~HttpFront() = default;

bool HttpFront::listen(const QHostAddress &address, quint16 port,
                       const std::optional<QSslConfiguration> &tls, QString *error) {
    delete server_;
    if (tls) {
        server_ = new TlsListener(*tls, this);
        tls_ = true;
    } else {
        server_ = new QTcpServer(this);
        tls_ = false;
    }
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpFront::accept_pending);
    if (!server_->listen(address, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

quint16 HttpFront::port() const { return server_ ? server_->serverPort() : 0; }

QHostAddress HttpFront::address() const { return server_ ? server_->serverAddress() : QHostAddress(); }

// Three quarters of the limit: with 1024 places, crowded from 768 connections on.
bool HttpFront::crowded() const { return connections_.size() * 4 >= max_connections_ * 3; }

void HttpFront::check_timeouts() {
    const bool busy = crowded();
    // A connection that times out may emit closed(), which removes it from connections_ through
    // forget(), so the loop walks a copy and skips entries already gone.
    const QSet<HttpConnection *> current = connections_;
    for (HttpConnection *connection : current)
        if (connections_.contains(connection))
            connection->check_timeout(busy);
}

void HttpFront::accept_pending() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        const QHostAddress peer = address_key(socket->peerAddress());
        // The share per address is tested first, so a peer already at its share is refused without
        // costing another connection its place.
        if (per_address_.value(peer) >= max_per_address_ ||
            (connections_.size() >= max_connections_ && !make_room())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *connection = new HttpConnection(socket, handler_, limits_, this,
                                              handoff_ ? &*handoff_ : nullptr);
        connections_.insert(connection);
        ++per_address_[peer];
        connect(connection, &HttpConnection::closed, this, [this, connection] { forget(connection); });
    }
}

bool HttpFront::make_room() {
    // Idle connections go first, the longest idle before the others; then
    // the one that has spent the longest on a request it has not finished
    // sending. A connection whose answer is being worked out stays.
    HttpConnection *victim = nullptr;
    bool victim_idle = false;
    qint64 victim_age = -1;
    for (HttpConnection *connection : std::as_const(connections_)) {
        if (connection->answering())
            continue;
        const bool idle = connection->idle();
        // Between requests but not idle: answers it does not read.
        const qint64 age = connection->request_ms() > 0 ? connection->request_ms()
                                                        : connection->idle_ms();
        // Idle beats busy, then the greater age wins: of idle 2 s, in a request 14 s and idle 9 s,
        // the last is chosen.
        if ((idle && !victim_idle) || (idle == victim_idle && age > victim_age)) {
            victim = connection;
            victim_idle = idle;
            victim_age = age;
        }
    }
    if (!victim)
        return false;
    // Forgetting first means that a closed() emitted by drop() finds nothing left to remove. The
    // victim is still valid for drop(), as forget() only schedules its deletion.
    forget(victim);
    victim->drop();
    return true;
}

void HttpFront::forget(HttpConnection *connection) {
    // A second call for the same connection ends here, so the address count is lowered once.
    if (!connections_.remove(connection))
        return;
    const QHostAddress peer = address_key(connection->peer());
    auto count = per_address_.find(peer);
    if (count != per_address_.end() && --count.value() <= 0)
        per_address_.erase(count);
    // Deferred because this may be running inside the connection's own closed() signal.
    connection->deleteLater();
}

}  // namespace devserver
