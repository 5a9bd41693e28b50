#include "room_server.h"

#include "api_error.h"
#include "database.h"
#include "room_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cmath>

namespace devserver {

namespace {

// A connection that has not sent its join message by then is dropped.
constexpr qint64 JOIN_WAIT_MS = 10'000;
// Connections of a match that is over stay this long, for the last
// snapshot and the result, then the room closes them.
constexpr qint64 AFTER_END_MS = 30'000;

QJsonObject error_message(const QString &text) {
    return QJsonObject{{"type", "error"}, {"message", text}};
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}  // namespace

RoomServer::RoomServer(Database &db, Matches &matches, const ServiceSettings &settings, QObject *parent)
    : QObject(parent), db_(db), matches_(matches), settings_(settings),
      server_(new QWebSocketServer(QStringLiteral("tovi-devserver"), QWebSocketServer::NonSecureMode,
                                   this)) {
    // The front has done TLS already when the port has it: the sockets
    // handed over carry plain WebSocket bytes.
    server_->setMaxPendingConnections(MAX_PEERS);
    server_->setHandshakeTimeout(10'000);
    connect(server_, &QWebSocketServer::newConnection, this, &RoomServer::admit);
    uptime_.start();
    const int idle_ms = std::max(1, settings_.room_idle_seconds) * 1000;
    housekeeping_timer_.setInterval(std::clamp(idle_ms / 4, 50, 5000));
    connect(&housekeeping_timer_, &QTimer::timeout, this, &RoomServer::housekeeping);
    housekeeping_timer_.start();
}

RoomServer::~RoomServer() {
    const QSet<Peer *> peers = peers_;
    for (Peer *peer : peers) {
        peer->socket->disconnect(this);
        peer->socket->abort();
        delete peer->socket;
        delete peer;
    }
}

QString RoomServer::room_hint(const QString &room_name) { return room_name.left(4) + QStringLiteral("…"); }

QString RoomServer::room_name_of(const QByteArray &target) {
    const QByteArray prefix(PATH_PREFIX);
    if (!target.startsWith(prefix))
        return QString();
    QByteArray name = target.mid(prefix.size());
    const qsizetype query = name.indexOf('?');
    if (query >= 0)
        name.truncate(query);
    // Issued names are URL-safe base64: anything else is no room of ours.
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return QString();
    return QString::fromLatin1(name);
}

bool RoomServer::accepts(const QByteArray &head) const {
    // "GET <target> HTTP/1.1"
    const qsizetype first_space = head.indexOf(' ');
    const qsizetype second_space = head.indexOf(' ', first_space + 1);
    if (first_space < 0 || second_space < 0 || peers_.size() >= MAX_PEERS)
        return false;
    const QString name = room_name_of(head.mid(first_space + 1, second_space - first_space - 1));
    return !name.isEmpty() && matches_.room_ticket(name).has_value();
}

void RoomServer::take(QTcpSocket *socket) {
    socket->setParent(nullptr);
    server_->handleConnection(socket);
}

void RoomServer::admit() {
    while (QWebSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(MAX_MESSAGE_BYTES);
        socket->setMaxAllowedIncomingFrameSize(MAX_MESSAGE_BYTES);
        const QString name = room_name_of(socket->requestUrl().path(QUrl::FullyEncoded).toLatin1());
        const std::optional<RoomTicket> ticket =
            name.isEmpty() ? std::nullopt : matches_.room_ticket(name);
        if (!ticket || peers_.size() >= MAX_PEERS) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unknown room"));
            socket->deleteLater();
            continue;
        }
        auto *peer = new Peer;
        peer->socket = socket;
        peer->ticket = *ticket;
        peer->connected.start();
        peer->seen.start();
        peer->refill.start();
        peer->tokens = 2.0 * settings_.room_messages_per_second;
        peers_.insert(peer);
        // A player opening the room again (a second device, a reconnect)
        // replaces the oldest of their connections beyond the few allowed.
        QList<Peer *> &list = by_match_[ticket->match_id];
        int same_player = 0;
        for (Peer *other : list)
            same_player += other->ticket.user_id == ticket->user_id ? 1 : 0;
        if (same_player >= PEERS_PER_PLAYER)
            for (Peer *other : list)
                if (other->ticket.user_id == ticket->user_id) {
                    close_peer(other, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Replaced"));
                    break;
                }
        by_match_[ticket->match_id].append(peer);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, peer](const QString &text) { receive(peer, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, peer](const QByteArray &) {
            close_peer(peer, QWebSocketProtocol::CloseCodeDatatypeNotSupported,
                       QStringLiteral("Text messages only"));
        });
        connect(socket, &QWebSocket::pong, this, [peer](quint64, const QByteArray &) { peer->seen.restart(); });
        connect(socket, &QWebSocket::disconnected, this, [this, peer] { forget(peer); });
        if (settings_.verbose)
            qInfo("room connection for match #%lld (room %s)",
                  static_cast<long long>(ticket->match_id), qPrintable(room_hint(name)));
    }
}

void RoomServer::receive(Peer *peer, const QString &text) {
    if (!peers_.contains(peer))
        return;
    peer->seen.restart();
    // A bucket of twice the per-second allowance, refilled as time passes.
    const double rate = std::max(1, settings_.room_messages_per_second);
    peer->tokens = std::min(2.0 * rate, peer->tokens + rate * static_cast<double>(peer->refill.restart()) / 1000.0);
    if (peer->tokens < 1.0) {
        close_peer(peer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Too many messages"));
        return;
    }
    peer->tokens -= 1.0;
    const std::optional<RoomMessage> read = RoomMessage::read(text.toUtf8());
    if (!read)
        return;
    const RoomMessage &message = *read;
    if (!peer->joined) {
        if (!message.user_id.isUndefined() && !message.has_type)
            handle_join(peer, message);
        return;
    }
    const QString &type = message.type;
    const qint64 user = peer->ticket.user_id;
    const qint64 match = peer->ticket.match_id;
    // The player is the one the room was issued to: the ids a message
    // names (player_id, winner_id, user_id, from_user_id) are not read.
    if (type == QLatin1String("move")) {
        const QJsonValue &cell = message.cell_index;
        const double index = cell.toDouble(-1);
        if (!cell.isDouble() || std::floor(index) != index) {
            send(peer, compact(error_message(QStringLiteral("Move without a cell index"))));
            return;
        }
        act(peer, [&] { return matches_.move(user, match, static_cast<qint64>(index)); });
    } else if (type == QLatin1String("win")) {
        act(peer, [&] { return matches_.claim_win(user, match); });
    } else if (type == QLatin1String("quit")) {
        act(peer, [&] { return matches_.quit(user, match); });
    } else if (type == QLatin1String("draw_offer")) {
        act(peer, [&] { return matches_.offer_draw(user, match); });
    } else if (type == QLatin1String("draw_accepted")) {
        act(peer, [&] { return matches_.accept_draw(user, match); });
    } else if (type == QLatin1String("draw_declined")) {
        act(peer, [&] { return matches_.clear_draw_offer(user, match, true); });
    }
}

void RoomServer::handle_join(Peer *peer, const RoomMessage &message) {
    const QJsonValue &user = message.user_id;
    const qint64 claimed = user.isDouble() ? static_cast<qint64>(user.toDouble())
                                           : user.toString().toLongLong();
    if (claimed != peer->ticket.user_id) {
        send(peer, compact(error_message(QStringLiteral("This room is not yours"))));
        close_peer(peer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not your room"));
        return;
    }
    peer->joined = true;
    act(peer, [&] {
        matches_.mark_opened(peer->ticket.user_id, peer->ticket.match_id);
        return MatchOutcome{};
    });
    if (peers_.contains(peer))
        send_state_when_synced(peer, QString());
}

void RoomServer::send_state_when_synced(Peer *peer, const QString &error) {
    // What the state says may rest on a commit not yet on disk (a match
    // settled a moment ago): it goes out after the last commit's sync.
    const QPointer<QWebSocket> socket = peer->socket;
    const qint64 match_id = peer->ticket.match_id;
    db_.when_synced(db_.last_commit(), [self = QPointer<RoomServer>(this), socket, match_id, error](bool durable) {
        if (!self || !socket || !durable)
            return;
        Peer *const current = self->peer_of(match_id, socket);
        if (!current)
            return;
        if (!error.isNull())
            self->send(current, compact(error_message(error)));
        if (self->peers_.contains(current))
            self->send(current, QString::fromUtf8(self->matches_.snapshot(match_id)));
    });
}

RoomServer::Peer *RoomServer::peer_of(qint64 match_id, const QWebSocket *socket) const {
    const auto peers = by_match_.constFind(match_id);
    if (peers == by_match_.cend())
        return nullptr;
    for (Peer *peer : *peers)
        if (peer->socket == socket)
            return peer;
    return nullptr;
}

void RoomServer::act(Peer *peer, const std::function<MatchOutcome()> &action) {
    MatchOutcome outcome;
    try {
        Transaction transaction(db_);
        outcome = action();
        // Written now, on disk with the next sync of the log: the event
        // loop goes on with other matches meanwhile, and what the players
        // are told of it waits for that sync (Matches, send_state_when_synced).
        transaction.commit_grouped();
    } catch (const ApiError &error) {
        outcome = MatchOutcome{error.status, QJsonObject{{"message", error.message}}};
    } catch (const std::exception &fault) {
        qWarning("room action on match #%lld failed: %s",
                 static_cast<long long>(peer->ticket.match_id), fault.what());
        outcome = MatchOutcome{500, QJsonObject{{"message", "Service error"}}};
    }
    if (outcome.status == 200 || !peers_.contains(peer))
        return;
    // A refused message gets the reason and the state as the service has it.
    send_state_when_synced(peer, outcome.body.value("message").toString(QStringLiteral("Refused")));
}

void RoomServer::match_changed(qint64 match_id) {
    const auto peers = by_match_.constFind(match_id);
    if (peers == by_match_.cend())
        return;
    // One text for both players.
    const QString text = QString::fromUtf8(matches_.snapshot(match_id));
    for (Peer *peer : *peers)
        if (peer->joined)
            send(peer, text);
}

void RoomServer::match_message(qint64 match_id, qint64 to_user, const QJsonObject &message) {
    const auto peers = by_match_.constFind(match_id);
    if (peers == by_match_.cend())
        return;
    const QString text = compact(message);
    for (Peer *peer : *peers)
        if (peer->joined && (to_user == 0 || peer->ticket.user_id == to_user))
            send(peer, text);
}

void RoomServer::send(Peer *peer, const QString &text) {
    // A peer that does not read what it is sent is not buffered for.
    if (peer->socket->bytesToWrite() > MAX_PENDING_OUTPUT) {
        close_peer(peer, QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("Not reading"));
        return;
    }
    peer->socket->sendTextMessage(text);
    // Written now rather than on the next turn of the event loop: the
    // player sees the move sooner, and the socket's write notifier, turned
    // on and off again within this turn, costs no system call.
    peer->socket->flush();
}

void RoomServer::close_peer(Peer *peer, int code, const QString &reason) {
    if (!peers_.contains(peer))
        return;
    QWebSocket *socket = peer->socket;
    forget(peer);
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void RoomServer::forget(Peer *peer) {
    if (!peers_.remove(peer))
        return;
    auto list = by_match_.find(peer->ticket.match_id);
    if (list != by_match_.end()) {
        list->removeAll(peer);
        if (list->isEmpty()) {
            by_match_.erase(list);
            ended_seen_ms_.remove(peer->ticket.match_id);
        }
    }
    peer->socket->disconnect(this);
    peer->socket->deleteLater();
    delete peer;
}

void RoomServer::housekeeping() {
    const qint64 idle_ms = static_cast<qint64>(std::max(1, settings_.room_idle_seconds)) * 1000;
    const qint64 now = uptime_.elapsed();
    const QSet<Peer *> peers = peers_;
    for (Peer *peer : peers) {
        if (!peers_.contains(peer))
            continue;
        if (!peer->joined && peer->connected.hasExpired(std::min(JOIN_WAIT_MS, idle_ms))) {
            close_peer(peer, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("No join"));
            continue;
        }
        if (peer->seen.hasExpired(idle_ms)) {
            close_peer(peer, QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Idle"));
            continue;
        }
        // A quiet player is asked for a sign of life before the limit.
        if (peer->seen.elapsed() > idle_ms / 3)
            peer->socket->ping();
        const qint64 match = peer->ticket.match_id;
        if (!matches_.is_running(match)) {
            const qint64 seen_end = ended_seen_ms_.value(match, -1);
            if (seen_end < 0)
                ended_seen_ms_.insert(match, now);
            else if (now - seen_end > std::min(AFTER_END_MS, idle_ms))
                close_peer(peer, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Match over"));
        }
    }
}

}  // namespace devserver
