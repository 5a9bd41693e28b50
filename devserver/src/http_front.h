#pragma once

#include "http_connection.h"

#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <optional>

class QTcpServer;

namespace devserver {

// The listening side: accepts plain or TLS connections on one port and
// gives each its own HttpConnection. Connections beyond the limit are
// closed at once rather than queued.
class HttpFront : public QObject {
    Q_OBJECT
public:
    HttpFront(HttpConnection::Handler handler, HttpLimits limits, QObject *parent = nullptr);
    ~HttpFront() override;

    // TLS is used when a configuration is given; otherwise plain HTTP.
    bool listen(const QHostAddress &address, quint16 port,
                const std::optional<QSslConfiguration> &tls, QString *error);
    quint16 port() const;
    QHostAddress address() const;
    bool uses_tls() const { return tls_; }
    int connection_count() const { return static_cast<int>(connections_.size()); }
    void set_max_connections(int limit) { max_connections_ = limit; }

private:
    void accept_pending();

    HttpConnection::Handler handler_;
    HttpLimits limits_;
    QTcpServer *server_ = nullptr;
    bool tls_ = false;
    QSet<HttpConnection *> connections_;
    QTimer timeout_timer_;
    int max_connections_ = 1024;
};

}  // namespace devserver
