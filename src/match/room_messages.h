#pragma once

#include "match/match_cells.h"

#include <QJsonObject>
#include <QString>

struct MatchState;

// The room's messages: what the client sends, and how an incoming one is
// told apart (by its members, in a fixed order).
namespace room_messages {

enum class Kind {
    Snapshot,       // the state of the match (`object` is the snapshot)
    ServerMessage,  // an object with "type" (`object` is the message)
    Ignored,        // empty text, a JSON value that is not an object, or no known member
    NotJson,
};

struct Incoming {
    Kind kind = Kind::Ignored;
    QJsonObject object;
};

// "state" first (its member is the snapshot), then "players" (the object
// itself is one), then "type".
Incoming read(const QString &text);

QJsonObject join(qint64 user_id, const QString &username);
// The move of `cell_index` as `state` holds it now (own symbol placed).
QJsonObject move(const MatchState &state, int cell_index);
QJsonObject win(qint64 winner_id);
QJsonObject quit(qint64 user_id);
QJsonObject draw_offer(qint64 from_user_id);
QJsonObject draw_accepted();
QJsonObject draw_declined();

}  // namespace room_messages
