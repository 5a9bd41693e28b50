/*
 * Carries bytes over a plain TCP or TLS socket and turns the socket's signals into calls on
 * events_. connect_to() drops any earlier socket, wires up a new one and starts connecting. Plain
 * TCP reports stream_ready as soon as it is connected; TLS reports stream_connected then, and
 * stream_ready once the handshake is done. While there is no socket, the queries and send() answer
 * with false, zero, -1 or something empty.
 */
#include "qt_byte_stream.h"

#include "qt_net.h"

#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>

namespace {

// Errors not listed here, refused connections and timeouts among them, are told apart only by
// error_text().
ByteStream::Error kind_of(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::HostNotFoundError: return ByteStream::Error::HostNotFound;
    case QAbstractSocket::SslHandshakeFailedError: return ByteStream::Error::TlsHandshake;
    case QAbstractSocket::RemoteHostClosedError: return ByteStream::Error::RemoteClosed;
    default: return ByteStream::Error::Other;
    }
}

}  // namespace

QtByteStream::QtByteStream(Events &events) : events_(events) {}

QtByteStream::~QtByteStream() { release_socket(); }

// The members are cleared and the handlers cut off before abort(), which can emit disconnected;
// the owner therefore hears nothing of a release, and a call made meanwhile finds no socket.
void QtByteStream::release_socket() {
    if (!socket_) {
        return;
    }
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    ssl_ = nullptr;
    socket->disconnect(&context_);
    socket->abort();
    // Not deleted here: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

void QtByteStream::connect_to(const StreamTarget &target) {
    release_socket();
    // Otherwise error_text() would add an earlier connection's certificate errors to this one's.
    tls_errors_.clear();
    // Each handler calls its owner last: the owner may let this stream go
    // inside the call.
    if (target.tls) {
        auto *ssl = new QSslSocket;
        ssl->setSslConfiguration(QtNet::client_tls(target.trust));
        ssl->setPeerVerifyName(target.host);
        QObject::connect(ssl, &QSslSocket::connected, &context_, [this] { events_.stream_connected(); });
        QObject::connect(ssl, &QSslSocket::encrypted, &context_, [this] {
            // Turns off Nagle's algorithm, so small writes do not wait for earlier ones to be
            // acknowledged.
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            events_.stream_ready();
        });
        // Recorded for the log; never ignored, so the handshake fails.
        QObject::connect(ssl, &QSslSocket::sslErrors, &context_, [this](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &e : errors) {
                texts.append(e.errorString());
            }
            tls_errors_ = texts.join(QStringLiteral("; "));
        });
        socket_ = ssl;
        ssl_ = ssl;
    } else {
        socket_ = new QTcpSocket;
        QObject::connect(socket_, &QTcpSocket::connected, &context_, [this] {
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            events_.stream_ready();
        });
    }
    QObject::connect(socket_, &QTcpSocket::readyRead, &context_, [this] { events_.stream_readable(); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, &context_,
                     [this](QAbstractSocket::SocketError error) { events_.stream_error(kind_of(error)); });
    QObject::connect(socket_, &QTcpSocket::disconnected, &context_, [this] { events_.stream_closed(); });
    // Connecting comes last, so that a failure reported inside the call finds its handler in
    // place, and nothing of this stream is touched after it.
    if (ssl_) {
        ssl_->connectToHostEncrypted(target.host, target.port);
    } else {
        socket_->connectToHost(target.host, target.port);
    }
}

bool QtByteStream::is_ready() const {
    // A TLS socket is in ConnectedState before its handshake is done, hence the second test.
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState && (!ssl_ || ssl_->isEncrypted());
}

bool QtByteStream::send(const QByteArray &bytes) {
    // A short write counts as failure. True means that the socket took all the bytes, not that the
    // peer has them.
    if (!socket_ || socket_->write(bytes) != bytes.size()) {
        return false;
    }
    // Pushing out may fail the socket at once, and its owner let this
    // stream go in the error: nothing of the stream is touched after.
    QTcpSocket *socket = socket_;
    socket->flush();
    return true;
}

QByteArray QtByteStream::read_all() { return socket_ ? socket_->readAll() : QByteArray(); }

qint64 QtByteStream::bytes_to_write() const { return socket_ ? socket_->bytesToWrite() : 0; }

qint64 QtByteStream::bytes_available() const { return socket_ ? socket_->bytesAvailable() : 0; }

qintptr QtByteStream::descriptor() const { return socket_ ? socket_->socketDescriptor() : -1; }

QString QtByteStream::error_text() const {
    if (!socket_) {
        return {};
    }
    QString why = socket_->errorString();
    // Two certificate errors A and B after a socket error E read as "E (A; B)".
    if (!tls_errors_.isEmpty()) {
        why += QStringLiteral(" (") + tls_errors_ + QLatin1Char(')');
    }
    return why;
}
