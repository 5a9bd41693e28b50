#pragma once

#include "http_connection.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <optional>

class QTcpServer;

namespace devserver {

// The listening side: accepts plain or TLS connections on one port and
// gives each its own HttpConnection. Within the connection limit every
// peer is served; at the limit the connection idle the longest (or else
// the one stuck the longest in one request) makes room for the newcomer,
// and one address never holds more than its own share.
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
    void set_max_connections_per_address(int limit) { max_per_address_ = limit; }
    // Requests for this path go to another protocol's server (see
    // HttpHandoff); set before listening.
    void set_handoff(HttpHandoff handoff) { handoff_ = std::move(handoff); }
    // Runs the timeout check now (the front's timer does it every second).
    void check_timeouts();

private:
    void accept_pending();
    bool make_room();
    void forget(HttpConnection *connection);
    bool crowded() const;

    HttpConnection::Handler handler_;
    HttpLimits limits_;
    QTcpServer *server_ = nullptr;
    bool tls_ = false;
    QSet<HttpConnection *> connections_;
    QHash<QHostAddress, int> per_address_;
    QTimer timeout_timer_;
    int max_connections_ = 1024;
    int max_per_address_ = 256;
    std::optional<HttpHandoff> handoff_;
};

}  // namespace devserver
