#include "http_front.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace devserver {

HttpFront::HttpFront(HttpConnection::Handler handler, HttpLimits limits, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits) {
    timeout_timer_.setInterval(1000);
    connect(&timeout_timer_, &QTimer::timeout, this, [this] {
        const QSet<HttpConnection *> current = connections_;
        for (HttpConnection *connection : current)
            connection->check_timeout();
    });
    timeout_timer_.start();
}

HttpFront::~HttpFront() = default;

bool HttpFront::listen(const QHostAddress &address, quint16 port,
                       const std::optional<QSslConfiguration> &tls, QString *error) {
    delete server_;
    if (tls) {
        auto *ssl_server = new QSslServer(this);
        ssl_server->setSslConfiguration(*tls);
        server_ = ssl_server;
        tls_ = true;
    } else {
        server_ = new QTcpServer(this);
        tls_ = false;
    }
    // QSslServer offers a connection only once its handshake is done.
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

void HttpFront::accept_pending() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        if (connections_.size() >= max_connections_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto *connection = new HttpConnection(socket, handler_, limits_, this);
        connections_.insert(connection);
        connect(connection, &HttpConnection::closed, this, [this, connection] {
            connections_.remove(connection);
            connection->deleteLater();
        });
    }
}

}  // namespace devserver
