/*
 * Turns each accepted descriptor into a server-side TLS socket and queues it without waiting for
 * the handshake to finish.
 */
#include "tls_listener.h"

#include <QSslSocket>

namespace devserver {

TlsListener::TlsListener(QSslConfiguration configuration, QObject *parent)
    : QTcpServer(parent), configuration_(std::move(configuration)) {}

void TlsListener::incomingConnection(qintptr descriptor) {
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Set before encryption starts, since the handshake uses it.
    socket->setSslConfiguration(configuration_);
    socket->startServerEncryption();
    addPendingConnection(socket);
}

}  // namespace devserver
