#pragma once

#include "match/match_record.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class GlobalTranslations;
struct MatchState;
struct TransportState;

// How what the service says about the match changes the screen's state:
// the record load, each poll reply, each room snapshot and server message.
// Widget-free: each applier changes the state and answers what the screen
// has to show, so the rules are tested without a screen.
namespace match_sync {

// The loaded record (a reply with status 200 and "success" true).
struct LoadResult {
    QString status;       // the status line after the load
    bool board_replaced = false;
};
LoadResult apply_load(MatchState &state, const MatchRecord &record, const GlobalTranslations &texts);

// One poll reply as it arrived.
struct PollReply {
    bool transport_ok = false;  // the exchange completed (any status)
    int status = 0;
    std::optional<QJsonObject> body;  // the body when it is a JSON object
    // The poll went out before the latest declined offer was cleared on the
    // service, so an offer it reports is that old one.
    bool offer_answered_since_sent = false;
};

struct PollResult {
    enum class Action {
        Ignored,        // nothing changed (a failure, a non-200, a 404 before loading)
        SessionEnded,   // 404 after loading: polling is off, the record is gone
        Completed,      // an ending: `winner_id` 0 for a draw
        Crashed,
        Applied,        // steps past the endings ran (turn, board)
    };
    Action action = Action::Ignored;
    qint64 winner_id = 0;
    bool hide_banner = false;
    bool open_draw_dialog = false;
    bool turn_taken = false;      // the own-turn flag changed from the turn holder
    bool board_replaced = false;
    bool opponent_moved = false;  // the board showed at least one new opponent cell
    QString status;               // "" when the status line stays
};
PollResult apply_poll(MatchState &state, TransportState &transport, const PollReply &reply, const GlobalTranslations &texts);

// A room snapshot (the "state" member, or the message itself).
struct SnapshotResult {
    bool players = false;
    bool board = false;
    // New opponent cells on the snapshot's board, as a poll finds them: the
    // highest became the last move.
    bool opponent_moved = false;
    QString turn_line;  // always set: the snapshot's own wording
    bool finished = false;
    bool crashed = false;
    qint64 winner_id = 0;
    QString status;  // the result's text when the match finished, else ""
};
SnapshotResult apply_snapshot(MatchState &state, const QJsonObject &snapshot, const GlobalTranslations &texts);

// A room message with "type".
struct ServerMessageResult {
    bool draw_offer = false;
    // The offer is news (none was known and no dialog is up): the dialog
    // opens, since with the room open no poll would ever bring it.
    bool open_draw_dialog = false;
    bool game_ended = false;
    qint64 winner_id = 0;
    QString status;  // "" when nothing is shown
};
ServerMessageResult apply_server_message(MatchState &state, const QJsonObject &message, const GlobalTranslations &texts);

// The opponent as the panel names them, from their user record: the
// "phone" when there is one, else the "email", else "Opponent"; a name over
// 15 characters is cut to 12 and "...".
QString opponent_name(const QJsonObject &user, const GlobalTranslations &texts);

// "🎉 YOU WIN!", "🤝 DRAW!" or "😞 YOU LOSE" for a finished match.
QString result_text(const MatchState &state, qint64 winner_id, const GlobalTranslations &texts);

}  // namespace match_sync
