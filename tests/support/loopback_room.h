#pragma once

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

// A match room on 127.0.0.1 for tests: takes every connection it is given,
// keeps what each one sent, and lets the test speak as the room.
class LoopbackRoom : public QObject {
public:
    explicit LoopbackRoom(QWebSocketServer::SslMode mode = QWebSocketServer::NonSecureMode)
        : server_(QStringLiteral("loopback room"), mode) {
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                peers.append(socket);
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this](const QString &text) { received.append(text); });
            }
        });
    }

    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    quint16 port() const { return server_.serverPort(); }
    // The address of a room named `room_name` on this server.
    QUrl url(const QString &room_name = QStringLiteral("room1"), const QString &scheme = QStringLiteral("ws")) const {
        return QUrl(scheme + QStringLiteral("://127.0.0.1:") + QString::number(port()) +
                    QStringLiteral("/tovi-sort-ball-puzzle/") + room_name);
    }
    QWebSocketServer &server() { return server_; }

    // Every text message received so far, read as JSON objects.
    QList<QJsonObject> received_objects() const {
        QList<QJsonObject> objects;
        for (const QString &text : received) {
            objects.append(QJsonDocument::fromJson(text.toUtf8()).object());
        }
        return objects;
    }
    // Speaks as the room to the newest connection.
    void say(const QJsonObject &message) {
        if (!peers.isEmpty()) {
            peers.last()->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        }
    }

    QList<QWebSocket *> peers;
    QStringList received;

private:
    QWebSocketServer server_;
};
