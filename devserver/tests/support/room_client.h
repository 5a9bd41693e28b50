#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWebSocket>
#include <functional>
#include <vector>

namespace devserver::testing {

// One player's room connection in a test: connects to a room name on the
// service, keeps every message it receives, and waits (bounded, on the
// socket's own signals) for the one a test is after.
class RoomClient : public QObject {
    Q_OBJECT
public:
    explicit RoomClient(QObject *parent = nullptr);

    // Opens ws://host:port/tovi-sort-ball-puzzle/ROOM; true once connected.
    bool open(const QString &service_base, const QString &room_name);
    bool join(qint64 user_id);
    void send(const QJsonObject &message);
    void send_text(const QString &text);
    // Waits for a message (already received or still to come) that the
    // predicate accepts, and hands it back; an empty object on time-out.
    QJsonObject wait_for(const std::function<bool(const QJsonObject &)> &accepts, int timeout_ms = 10'000);
    // The next state snapshot showing `cells` filled.
    QJsonObject wait_for_board(int cells, int timeout_ms = 10'000);
    bool wait_closed(int timeout_ms = 10'000);
    bool is_open() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    QWebSocket &socket() { return socket_; }
    const std::vector<QJsonObject> &received() const { return received_; }
    int close_code() const { return close_code_; }

private:
    QWebSocket socket_;
    std::vector<QJsonObject> received_;
    size_t looked_at_ = 0;
    int close_code_ = -1;
};

}  // namespace devserver::testing
