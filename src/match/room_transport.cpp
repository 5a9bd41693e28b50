#include "match/room_transport.h"

#include "core/config.h"
#include "match/room_limits.h"

#include <QJsonDocument>

RoomTransport::RoomTransport(QObject *parent) : QObject(parent) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &RoomTransport::on_limit);
}

RoomTransport::~RoomTransport() { drop_socket(); }

TlsClientOptions RoomTransport::tls_for(Config &config) {
    TlsClientOptions tls;
    if (const auto ca = config._pinned_ca()) {
        // Exactly this one: no system root can vouch for the room's host.
        tls.trusted_cas.append(*ca);
    }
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
    NetModule *net = net_module::get();
    if (!net) {
        return false;  // the module said why, once
    }
    socket_ = net->create_web_socket(*this, room_limits::MAX_MESSAGE_BYTES);
    // Certificate faults are never waved through: the handshake fails and
    // the room counts as closed.
    starting_ = true;
    start_error_ = false;
    socket_->open(url, tls_);
    starting_ = false;
    return !start_error_ && socket_ && !socket_->is_closed();
}

void RoomTransport::drop_socket() {
    // Safe inside one of the socket's own events: it lets its socket go
    // later.
    socket_.reset();
}

void RoomTransport::socket_opened() {
    if (state_ != State::Connecting) {
        return;
    }
    limit_.stop();
    state_ = State::Open;
    emit opened();
}

void RoomTransport::socket_closed() { on_gone(); }

void RoomTransport::socket_failed() {
    if (starting_) {
        start_error_ = true;
        return;
    }
    on_gone();
}

void RoomTransport::socket_text(const QString &text) {
    if (state_ == State::Open) {
        emit text_received(text);
    }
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
    socket_->send_text(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    return true;
}

void RoomTransport::close() {
    limit_.stop();
    if (socket_) {
        // A polite close when it is open, so the room sees the player go.
        std::unique_ptr<WebSocketChannel> socket = std::move(socket_);
        socket->close_politely();
    }
    if (state_ != State::Idle) {
        state_ = State::Closed;
    }
}
