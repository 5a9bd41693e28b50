/*
 * Drives a WebSocket room connection for tests. The handler set up in the constructor appends
 * incoming text messages to a list, and wait_for reads that list through a cursor while the event
 * loop runs. join and wait_for_board are built on wait_for and so share the cursor: a message one
 * wait has passed over is not offered to the next.
 */
#include "room_client.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>

namespace devserver::testing {

RoomClient::RoomClient(QObject *parent) : QObject(parent) {
    connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        received_.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(&socket_, &QWebSocket::disconnected, this,
            [this] { close_code_ = static_cast<int>(socket_.closeCode()); });
}

bool RoomClient::open(const QString &service_base, const QString &room_name) {
    QUrl url(service_base);
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/tovi-sort-ball-puzzle/") + room_name);
    // The spies exist before the socket opens so that no signal is missed. The wait runs in up to
    // 100 slices of 100 ms, about 10 seconds, which lets a disconnect end it early.
    QSignalSpy connected(&socket_, &QWebSocket::connected);
    QSignalSpy disconnected(&socket_, &QWebSocket::disconnected);
    socket_.open(url);
    for (int i = 0; i < 100 && connected.isEmpty() && disconnected.isEmpty(); ++i)
        connected.wait(100);
    return !connected.isEmpty();
}

bool RoomClient::join(qint64 user_id) {
    send(QJsonObject{{"userId", user_id}, {"username", "player"}});
    return !wait_for([](const QJsonObject &m) { return m.contains("players"); }).isEmpty();
}

void RoomClient::send(const QJsonObject &message) {
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RoomClient::send_text(const QString &text) { socket_.sendTextMessage(text); }

QJsonObject RoomClient::wait_for(const std::function<bool(const QJsonObject &)> &accepts, int timeout_ms) {
    QSignalSpy arrived(&socket_, &QWebSocket::textMessageReceived);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Stored messages are searched before the state is checked, so one that arrived just ahead
        // of a disconnect is still found.
        while (looked_at_ < received_.size()) {
            const QJsonObject message = received_[looked_at_++];
            if (accepts(message))
                return message;
        }
        const qint64 left = timeout_ms - timer.elapsed();
        if (left <= 0 || socket_.state() == QAbstractSocket::UnconnectedState)
            return QJsonObject();
        // The wait is cut into slices of at most 200 ms so that a closed socket is noticed long
        // before the time-out.
        arrived.wait(static_cast<int>(std::min<qint64>(left, 200)));
    }
}

QJsonObject RoomClient::wait_for_board(int cells, int timeout_ms) {
    return wait_for([cells](const QJsonObject &m) {
        return m.contains("players") && m.value("board").toObject().size() == cells;
    }, timeout_ms);
}

bool RoomClient::wait_closed(int timeout_ms) {
    // An already closed socket sends no further disconnected signal, so waiting for one would use
    // up the whole time-out.
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy disconnected(&socket_, &QWebSocket::disconnected);
    return disconnected.wait(timeout_ms) || socket_.state() == QAbstractSocket::UnconnectedState;
}

}  // namespace devserver::testing
