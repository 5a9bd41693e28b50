#include "qt_web_socket_channel.h"

#include "qt_net.h"

#include <QWebSocket>

QtWebSocketChannel::QtWebSocketChannel(Events &events, quint64 max_message_bytes)
    : events_(events), socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)) {
    socket_->setMaxAllowedIncomingMessageSize(max_message_bytes);
    socket_->setMaxAllowedIncomingFrameSize(max_message_bytes);
    // Each handler calls its owner last: the owner may let this channel go
    // inside the call.
    QObject::connect(socket_, &QWebSocket::connected, &context_, [this] { events_.socket_opened(); });
    QObject::connect(socket_, &QWebSocket::disconnected, &context_, [this] { events_.socket_closed(); });
    // Qt 6.4 names the signal after the getter; the overload picks it.
    QObject::connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &context_,
                     [this](QAbstractSocket::SocketError) { events_.socket_failed(); });
    QObject::connect(socket_, &QWebSocket::textMessageReceived, &context_,
                     [this](const QString &text) { events_.socket_text(text); });
}

QtWebSocketChannel::~QtWebSocketChannel() { release_socket(false); }

void QtWebSocketChannel::open(const QUrl &url, const std::optional<TlsClientOptions> &tls) {
    if (!socket_) {
        return;
    }
    if (tls) {
        socket_->setSslConfiguration(QtNet::client_tls(*tls));
    }
    // A failure may be told inside, and the owner let this channel go.
    QWebSocket *socket = socket_;
    socket->open(url);
}

bool QtWebSocketChannel::is_closed() const {
    return !socket_ || socket_->state() == QAbstractSocket::UnconnectedState;
}

void QtWebSocketChannel::send_text(const QString &text) {
    if (socket_) {
        socket_->sendTextMessage(text);
    }
}

void QtWebSocketChannel::close_politely() { release_socket(true); }

void QtWebSocketChannel::release_socket(bool politely) {
    if (!socket_) {
        return;
    }
    QWebSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(&context_);
    if (politely && socket->state() == QAbstractSocket::ConnectedState) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        socket->abort();
    }
    // Not deleted here: this may run inside one of the socket's own signals.
    socket->deleteLater();
}
