#pragma once

#include <QSslConfiguration>
#include <QTcpServer>

namespace devserver {

// A listening socket whose connections are TLS sockets, offered as soon as
// they are accepted with their handshake under way. A connection whose
// handshake never starts is then the front's to time out like any other
// silent one; a server that offered connections only after their
// handshake would hold such connections in its own pending queue, and a
// full queue stops it accepting.
class TlsListener : public QTcpServer {
    Q_OBJECT
public:
    explicit TlsListener(QSslConfiguration configuration, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslConfiguration configuration_;
};

}  // namespace devserver
