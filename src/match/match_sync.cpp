/*
 * Folds what the service reports about a match into MatchState and answers what there is to show
 * for it. apply_load seeds symbols, turn and clocks and sets game_fully_loaded, which changes how
 * apply_poll reads a later 404. apply_poll remembers the last turn holder and board text in
 * TransportState, so an identical reply does not replay the change. apply_snapshot and
 * apply_server_message handle room traffic; the server messages share the draw markers with the
 * polls, so an offer known from one channel is not opened again by the other.
 */
#include "match/match_sync.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "match/match_state.h"

namespace match_sync {

namespace {

// The match's status and turn lines read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"your_turn_to_play", u"▶ Your turn to play!", u"", u"", u""},
    {u"waiting_first_move", u"⏳ Waiting for opponent's first move...", u"", u"", u""},
    {u"waiting_move", u"⏳ Waiting for opponent's move...", u"", u"", u""},
    {u"session_ended", u"❌ Game session has ended. Please return to menu.", u"", u"", u""},
    {u"synced_opponent_moved", u"✅ Board synced — opponent moved!", u"", u"", u""},
    {u"synced", u"🔄 Board synced from server", u"", u"", u""},
    {u"your_turn", u"🎯 YOUR TURN", u"", u"", u""},
    {u"wait_your_turn", u"⏳ WAIT FOR YOUR TURN", u"", u"", u""},
    {u"draw_offered", u"🤝 Draw offered by opponent", u"", u"", u""},
    {u"opponent", u"Opponent", u"", u"", u""},
    {u"you_win", u"🎉 YOU WIN!", u"", u"", u""},
    {u"draw", u"🤝 DRAW!", u"", u"", u""},
    {u"you_lose", u"😞 YOU LOSE", u"", u"", u""},
};

QString text(const GlobalTranslations &texts, const char *key) { return texts.t(TEXTS, QLatin1String(key)); }

QString symbol_for_code(const QJsonValue &code) {
    // Code 2 alone gives X; any other number gives O.
    return json_util::integer(code) == 2 ? QStringLiteral("X") : QStringLiteral("O");
}

// The highest cell that `next` gives a symbol other than the own one and
// that differs from `current`; -1 for none.
int newest_opponent_cell(const match_cells::Board &current, const match_cells::Board &next, const QString &mine) {
    int newest = -1;
    for (int i = 0; i < match_cells::CELL_COUNT; ++i) {
        const QString &cell = next[size_t(i)];
        // An emptied cell or an own symbol does not count as news. The scan runs upwards and
        // overwrites, so new opponent cells 3 and 17 give 17.
        if (cell != current[size_t(i)] && !cell.isEmpty() && cell != mine) {
            newest = i;
        }
    }
    return newest;
}

}  // namespace

LoadResult apply_load(MatchState &state, const MatchRecord &record, const GlobalTranslations &texts) {
    LoadResult result;
    // Seats set the defaults: player 1 has X and opens, and anyone else is treated as player 2
    // with O.
    if (state.current_player_id == record.player1_id) {
        state.set_my_symbol(QStringLiteral("X"));
        state.opponent_id = record.player2_id;
        state.is_my_turn = true;
        state.my_time_remaining = MatchState::TURN_TIME;
        result.status = text(texts, "your_turn_to_play");
    } else {
        state.set_my_symbol(QStringLiteral("O"));
        state.opponent_id = record.player1_id;
        state.is_my_turn = false;
        state.opponent_time_remaining = MatchState::TURN_TIME;
        result.status = text(texts, "waiting_first_move");
    }
    // A named turn holder overrides the seat default, as when a match under way is loaded again.
    // Player 1 loading while player 2 is to move first gets the turn above, then loses it here and
    // sees "waiting_move". An id of 0 names nobody and leaves the default.
    if (record.current_turn_user_id != 0) {
        state.is_my_turn = record.current_turn_user_id == state.current_player_id;
        if (state.is_my_turn) {
            state.my_time_remaining = MatchState::TURN_TIME;
            result.status = text(texts, "your_turn_to_play");
        } else {
            state.opponent_time_remaining = MatchState::TURN_TIME;
            result.status = text(texts, "waiting_move");
        }
    }
    // Set even when the board below does not decode: from here on a 404 in apply_poll means the
    // session has ended.
    state.markers.game_fully_loaded = true;
    // A board that does not decode leaves the present one in place, and board_replaced stays
    // false.
    if (auto board = match_cells::decode_exact(record.board_state)) {
        state.board = std::move(*board);
        result.board_replaced = true;
    }
    return result;
}

// Checks run from the least usable reply to the most: failed exchange, 404, other status,
// unreadable record, endings, and only then draw offer, turn and board. Each early return leaves
// the later fields at their defaults, so an ending never also reports a board change.
PollResult apply_poll(MatchState &state, TransportState &transport, const PollReply &reply, const GlobalTranslations &texts) {
    using Action = PollResult::Action;
    PollResult result;
    if (!reply.transport_ok) {
        return result;
    }
    if (reply.status == 404) {
        // Before the load the match may simply not be stored yet.
        if (state.markers.game_fully_loaded) {
            transport.use_polling = false;
            result.action = Action::SessionEnded;
            result.status = text(texts, "session_ended");
        }
        return result;
    }
    if (reply.status != 200) {
        return result;
    }
    // Any 200 proves that the service answers, so the banner goes even if the body holds no
    // record; the action then stays Ignored.
    result.hide_banner = true;
    const std::optional<MatchRecord> record = reply.body ? MatchRecord::from_reply(*reply.body) : std::nullopt;
    if (!record) {
        return result;
    }
    // game_over_shown lets an ending be reported once. The crash branch below uses the same
    // marker, so whichever ending comes first silences the other.
    if (record->completed() && !state.markers.game_over_shown) {
        state.markers.game_over_shown = true;
        transport.use_polling = false;
        result.action = Action::Completed;
        result.winner_id = record->winner_id;
        return result;
    }
    if (record->crashed() && !state.markers.game_over_shown) {
        state.markers.game_over_shown = true;
        transport.use_polling = false;
        result.action = Action::Crashed;
        return result;
    }
    result.action = Action::Applied;
    // Opens the dialog only for an offer that is not the player's own, not already known and not
    // already answered. Setting both markers keeps the next poll, which may still report the same
    // offer, from opening it again.
    if (record->draw_offer_pending && record->draw_offer_from != state.current_player_id && !state.draw_received &&
        !state.markers.draw_dialog_shown && !reply.offer_answered_since_sent) {
        state.markers.draw_dialog_shown = true;
        state.draw_received = true;
        result.open_draw_dialog = true;
    }
    const QString board_text = match_cells::board_text(record->board_state);
    const qint64 turn = record->current_turn_user_id;
    // Only a change of holder counts. After a local move is_my_turn is already false while the
    // service may still name this player; the same id again is skipped here, so it neither hands
    // the turn back nor restarts a clock.
    if (turn != 0 && turn != transport.last_server_turn_id) {
        transport.last_server_turn_id = turn;
        const bool mine = turn == state.current_player_id;
        // The clock restarts only when the flag really flips; if the local state had already
        // switched, its running clock is kept.
        if (mine != state.is_my_turn) {
            state.is_my_turn = mine;
            state.move_pending = false;
            (mine ? state.my_time_remaining : state.opponent_time_remaining) = MatchState::TURN_TIME;
            result.turn_taken = true;
        }
    }
    if (!board_text.isEmpty() && board_text != transport.last_known_board_state) {
        // Remembered before decoding, so a text that does not decode is not tried again until the
        // service sends a different one.
        transport.last_known_board_state = board_text;
        if (std::optional<match_cells::Board> board = match_cells::decode_padded(board_text)) {
            // Must run before the new board is moved in below, since it finds the opponent's move
            // by comparing the two.
            const int newest = newest_opponent_cell(state.board, *board, state.my_symbol);
            result.opponent_moved = newest >= 0;
            if (result.opponent_moved) {
                state.last_move_index = newest;
                state.game_inactivity_timer = 0.0;
            }
            state.board = std::move(*board);
            result.board_replaced = true;
            // A named holder settles the turn even if its id is unchanged. With none, a new
            // opponent cell implies that it is this player's move: turn 0 and a new cell 17 give
            // last_move_index 17 and is_my_turn true. With neither, turn and clocks stay as they
            // are.
            if (turn != 0) {
                state.is_my_turn = turn == state.current_player_id;
                state.my_time_remaining = MatchState::TURN_TIME;
                state.opponent_time_remaining = MatchState::TURN_TIME;
            } else if (result.opponent_moved) {
                state.is_my_turn = true;
                state.my_time_remaining = MatchState::TURN_TIME;
                state.opponent_time_remaining = MatchState::TURN_TIME;
            }
            result.status = result.opponent_moved ? text(texts, "synced_opponent_moved")
                                                  : text(texts, "synced");
        }
    }
    return result;
}

SnapshotResult apply_snapshot(MatchState &state, const QJsonObject &snapshot, const GlobalTranslations &texts) {
    SnapshotResult result;
    // Players are read before the board because the opponent search below needs the my_symbol set
    // here.
    if (snapshot.contains(QLatin1String("players"))) {
        result.players = true;
        const QJsonObject players = snapshot.value(QLatin1String("players")).toObject();
        for (auto it = players.begin(); it != players.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            const double clock = json_util::real(entry.value(QLatin1String("timeRemaining")), MatchState::TURN_TIME);
            // Entries are told apart by userId alone, not by their key; one with any other id is
            // taken as the opponent.
            if (json_util::integer(entry.value(QLatin1String("userId"))) == state.current_player_id) {
                state.is_my_turn = entry.value(QLatin1String("isMyTurn")).toBool(false);
                // Getting the turn back settles the pending move; an entry without the turn leaves
                // the flag alone.
                if (state.is_my_turn) {
                    state.move_pending = false;
                }
                state.my_time_remaining = clock;
                state.my_symbol = symbol_for_code(entry.value(QLatin1String("symbol")));
            } else {
                state.opponent_id = json_util::integer(entry.value(QLatin1String("userId")));
                state.opponent_symbol = symbol_for_code(entry.value(QLatin1String("symbol")));
                state.opponent_time_remaining = clock;
            }
        }
        // Without a turn symbol the entries' own flags stand.
        if (snapshot.contains(QLatin1String("currentTurnSymbol"))) {
            state.is_my_turn =
                json_util::integer(snapshot.value(QLatin1String("currentTurnSymbol"))) == state.my_code();
        }
    }
    if (snapshot.contains(QLatin1String("board"))) {
        result.board = true;
        match_cells::Board board = match_cells::decode_snapshot(snapshot.value(QLatin1String("board")).toObject());
        // The room's board carries the opponent's moves as a poll's does:
        // the newest is highlighted and counts as a sign of life.
        const int newest = newest_opponent_cell(state.board, board, state.my_symbol);
        // Without a new opponent cell the earlier highlight and the inactivity timer stay
        // untouched, though the board is still replaced.
        if (newest >= 0) {
            result.opponent_moved = true;
            state.last_move_index = newest;
            state.game_inactivity_timer = 0.0;
        }
        state.board = std::move(board);
    }
    // Built after the turn updates above. A snapshot without players words the turn from the flag
    // already held.
    result.turn_line = state.is_my_turn ? text(texts, "your_turn") : text(texts, "wait_your_turn");
    const QString status = json_util::text(snapshot.value(QLatin1String("gameStatus")));
    if (status == QLatin1String("finished")) {
        result.finished = true;
        // The winner id goes through result_text, so 0 reads as a draw; a crash carries neither
        // winner nor text.
        result.winner_id = json_util::integer(snapshot.value(QLatin1String("winnerId")));
        result.status = result_text(state, result.winner_id, texts);
    } else if (status == QLatin1String("crash")) {
        result.crashed = true;
    }
    return result;
}

ServerMessageResult apply_server_message(MatchState &state, const QJsonObject &message, const GlobalTranslations &texts) {
    ServerMessageResult result;
    const QString type = json_util::text(message.value(QLatin1String("type")));
    if (type == QLatin1String("draw_offer")) {
        // The dialog opens only for an offer not yet known, but the status line is set for a
        // repeated one too.
        if (!state.draw_received && !state.markers.draw_dialog_shown) {
            state.markers.draw_dialog_shown = true;
            result.open_draw_dialog = true;
        }
        // Recorded even when no dialog opens, which also stops apply_poll from opening one for
        // this offer.
        state.draw_received = true;
        result.draw_offer = true;
        result.status = text(texts, "draw_offered");
    } else if (type == QLatin1String("game_ended")) {
        result.game_ended = true;
        result.winner_id = json_util::integer(message.value(QLatin1String("winnerId")));
        result.status = result_text(state, result.winner_id, texts);
    }
    // "turn_timeout" and anything else change nothing: the next snapshot
    // carries the turn.
    return result;
}

QString opponent_name(const QJsonObject &user, const GlobalTranslations &texts) {
    QString name = user.contains(QLatin1String("email")) ? json_util::text(user.value(QLatin1String("email")))
                                                          : text(texts, "opponent");
    const QString phone = json_util::text(user.value(QLatin1String("phone")));
    // The phone replaces whatever was chosen above, including the "Opponent" fallback.
    if (!phone.isEmpty()) {
        name = phone;
    }
    // The limit includes the dots: 15 characters stay whole, while 16 become 12 plus 3, again 15.
    if (name.size() > 15) {
        name = name.left(12) + QStringLiteral("...");
    }
    return name;
}

// The own id is compared first, then 0 for a draw; any other id is a loss. For player 7, winner 7
// gives "you_win", 0 gives "draw" and 9 gives "you_lose".
QString result_text(const MatchState &state, qint64 winner_id, const GlobalTranslations &texts) {
    if (winner_id == state.current_player_id) {
        return text(texts, "you_win");
    }
    if (winner_id == 0) {
        return text(texts, "draw");
    }
    return text(texts, "you_lose");
}

}  // namespace match_sync
