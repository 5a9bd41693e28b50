#pragma once

#include "core/net_module.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

class Config;

// The match's room connection: one WebSocket, one JSON object per text
// message. It either opens within the connecting limit or is given up for
// the rest of the match; a room that closes is never dialled again (the
// screen goes on by polling). Socket events arrive on the main loop, so
// nothing here is polled per frame.
class RoomTransport : public QObject, private WebSocketChannel::Events {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Open, Closed };

    static constexpr int CONNECT_LIMIT_MS = 8000;

    explicit RoomTransport(QObject *parent = nullptr);
    ~RoomTransport() override;

    // The trust every call of the app uses: verification on, and only the
    // pinned CA when the build has one. The room name is the player's key to
    // the room, so the room gets no looser trust than the HTTP calls.
    static TlsClientOptions tls_for(Config &config);
    // Enough of a room name to tell two rooms apart in a console line,
    // never enough to join one.
    static QString room_hint(const QString &room_name);

    void set_tls_options(const TlsClientOptions &tls) { tls_ = tls; }
    void set_connect_limit_ms(int ms) { connect_limit_ms_ = ms; }

    // Starts connecting. A start that fails at once is tried once more with
    // a fresh socket; when that fails too, start_failed() is emitted at once
    // and closed() on the next turn of the loop.
    void connect_to(const QUrl &url);
    // Sent only while the room is open; dropped otherwise.
    bool send(const QJsonObject &message);
    // Ends the connection for good; no signal follows.
    void close();

    State state() const { return state_; }
    bool is_open() const { return state_ == State::Open; }
    // Attempts made by the last connect_to (1, or 2 after a failed start).
    int start_attempts() const { return attempts_; }

signals:
    void opened();
    // The room did not open within the limit; the socket is closed.
    void timed_out();
    // The room closed, or could not be reached, after connecting began.
    void closed();
    void start_failed();
    void text_received(const QString &text);

private:
    bool start_socket(const QUrl &url);
    void drop_socket();
    void socket_opened() override;
    void socket_closed() override;
    void socket_failed() override;
    void socket_text(const QString &text) override;
    void on_gone();
    void on_limit();

    std::unique_ptr<WebSocketChannel> socket_;
    std::optional<TlsClientOptions> tls_;
    QTimer limit_;
    State state_ = State::Idle;
    int connect_limit_ms_ = CONNECT_LIMIT_MS;
    int attempts_ = 0;
    bool starting_ = false;
    bool start_error_ = false;
};
