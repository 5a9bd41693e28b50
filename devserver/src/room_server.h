#pragma once

#include "matches.h"
#include "service_settings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace devserver {

class Database;
struct RoomMessage;

// The head-to-head room: one WebSocket per player and match on the
// service's own port, one JSON object per text message. A connection is
// admitted only under a room name the service issued, and only as the
// player it was issued to; what it sends acts on the same match state as
// the HTTP calls. Slow, chatty, oversized or silent connections are cut.
class RoomServer : public QObject, public MatchListener {
    Q_OBJECT
public:
    static constexpr const char *PATH_PREFIX = "/tovi-sort-ball-puzzle/";
    static constexpr qint64 MAX_MESSAGE_BYTES = 64 * 1024;
    static constexpr qint64 MAX_PENDING_OUTPUT = 1024 * 1024;
    static constexpr int MAX_PEERS = 8192;
    static constexpr int PEERS_PER_PLAYER = 3;

    RoomServer(Database &db, Matches &matches, const ServiceSettings &settings,
               QObject *parent = nullptr);
    ~RoomServer() override;

    // The HTTP front's questions: does this request head name an issued
    // room, and take its socket (head unread) for the handshake.
    bool accepts(const QByteArray &head) const;
    void take(QTcpSocket *socket);

    int peer_count() const { return static_cast<int>(peers_.size()); }

    void match_changed(qint64 match_id) override;
    void match_message(qint64 match_id, qint64 to_user, const QJsonObject &message) override;

    // The first characters of a room name: enough to tell two apart in a
    // log line, too few to enter one.
    static QString room_hint(const QString &room_name);

private:
    struct Peer {
        QWebSocket *socket = nullptr;
        RoomTicket ticket;
        bool joined = false;
        QElapsedTimer connected;
        QElapsedTimer seen;
        QElapsedTimer refill;
        double tokens = 0;
    };

    static QString room_name_of(const QByteArray &target);
    void admit();
    void receive(Peer *peer, const QString &text);
    void handle_join(Peer *peer, const RoomMessage &message);
    void act(Peer *peer, const std::function<MatchOutcome()> &action);
    void send(Peer *peer, const QString &text);
    // Sends `error` (when not null) and the match's state, once whatever
    // the state may rest on is on disk.
    void send_state_when_synced(Peer *peer, const QString &error);
    Peer *peer_of(qint64 match_id, const QWebSocket *socket) const;
    void close_peer(Peer *peer, int code, const QString &reason);
    void forget(Peer *peer);
    void housekeeping();

    Database &db_;
    Matches &matches_;
    const ServiceSettings &settings_;
    QWebSocketServer *server_;
    QSet<Peer *> peers_;
    QHash<qint64, QList<Peer *>> by_match_;
    // When the room first saw a match over: its connections go a while later.
    QHash<qint64, qint64> ended_seen_ms_;
    QElapsedTimer uptime_;
    QTimer housekeeping_timer_;
};

}  // namespace devserver
