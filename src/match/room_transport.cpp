#include "match/room_transport.h"

#include "core/config.h"
#include "match/room_limits.h"

#include <QJsonDocument>
#include <QSslSocket>
#include <QWebSocket>

RoomTransport::RoomTransport(QObject *parent) : QObject(parent) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &RoomTransport::on_limit);
}

RoomTransport::~RoomTransport() { drop_socket(); }

QSslConfiguration RoomTransport::tls_for(Config &config) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (const auto ca = config._pinned_ca()) {
        // Exactly this one: no system root can vouch for the room's host.
        tls.setCaCertificates({*ca});
    }
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return tls;
}

QString RoomTransport::room_hint(const QString &room_name) {
    return room_name.left(4) + QStringLiteral("…");
}

void RoomTransport::connect_to(const QUrl &url) {
    drop_socket();
    attempts_ = 0;
    state_ = State::Connecting;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ++attempts_;
        if (start_socket(url)) {
            limit_.start(connect_limit_ms_);
            return;
        }
        drop_socket();
    }
    emit start_failed();
    // The screen sees the room as closed a moment later, as with any
    // connection that went away.
    QTimer::singleShot(0, this, [this] {
        if (state_ == State::Connecting) {
            on_gone();
        }
    });
}

bool RoomTransport::start_socket(const QUrl &url) {
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_ = socket;
    room_limits::apply(*socket);
    if (tls_) {
        socket->setSslConfiguration(*tls_);
    }
    connect(socket, &QWebSocket::connected, this, &RoomTransport::on_connected);
    connect(socket, &QWebSocket::disconnected, this, &RoomTransport::on_gone);
    // Qt 6.4 names the signal after the getter; the overload picks it.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (starting_) {
            start_error_ = true;
            return;
        }
        on_gone();
    });
    // Certificate faults are never waved through: the handshake fails and
    // the room counts as closed.
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        if (state_ == State::Open) {
            emit text_received(text);
        }
    });
    starting_ = true;
    start_error_ = false;
    socket->open(url);
    starting_ = false;
    return !start_error_ && socket->state() != QAbstractSocket::UnconnectedState;
}

void RoomTransport::drop_socket() {
    if (!socket_) {
        return;
    }
    QWebSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void RoomTransport::on_connected() {
    if (state_ != State::Connecting) {
        return;
    }
    limit_.stop();
    state_ = State::Open;
    emit opened();
}

void RoomTransport::on_gone() {
    if (state_ != State::Connecting && state_ != State::Open) {
        return;
    }
    limit_.stop();
    state_ = State::Closed;
    drop_socket();
    emit closed();
}

void RoomTransport::on_limit() {
    if (state_ != State::Connecting) {
        return;
    }
    state_ = State::Closed;
    drop_socket();
    emit timed_out();
}

bool RoomTransport::send(const QJsonObject &message) {
    if (state_ != State::Open || !socket_) {
        return false;
    }
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return true;
}

void RoomTransport::close() {
    limit_.stop();
    if (socket_) {
        QWebSocket *socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        // A polite close when it is open, so the room sees the player go.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        } else {
            socket->abort();
        }
        socket->deleteLater();
    }
    if (state_ != State::Idle) {
        state_ = State::Closed;
    }
}
