#pragma once

#include "match/match_cells.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// What the match screen knows about the match it plays: its board, whose
// turn it is, both clocks and the ending and draw marks. Memory only; the
// screen's transport, board and endings all work on the one instance.
struct MatchState {
    static constexpr double TURN_TIME = 45.0;

    qint64 game_id = 0;
    qint64 current_player_id = 0;
    QString current_username;  // sent in the room join
    qint64 opponent_id = 0;
    QString my_symbol;  // "X", "O" or "" until the seat or the record says
    QString opponent_symbol;
    match_cells::Board board = match_cells::empty_board();
    bool is_my_turn = false;
    bool move_pending = false;  // an own move is out and the turn has not come back
    double my_time_remaining = TURN_TIME;
    double opponent_time_remaining = TURN_TIME;
    int last_move_index = -1;
    double game_inactivity_timer = 0.0;  // seconds since the last move
    bool draw_offered = false;
    bool draw_received = false;
    // A declined offer is cleared on the service by a call of its own; a poll
    // sent before that call landed still carries the offer, and must not put
    // the dialog up again. Every decline and every clearing that lands counts.
    int draw_answers = 0;
    int draw_clears_in_flight = 0;

    struct Markers {
        bool game_fully_loaded = false;  // the match record has loaded
        bool game_over_shown = false;    // an ending is on screen
        bool draw_dialog_shown = false;
        bool inactivity_warned = false;
    } markers;

    // The opponent's clock already gave the turn back for this expiry.
    bool opponent_expired = false;

    bool has_symbol() const { return !my_symbol.isEmpty(); }
    // The numeric code of a symbol: 2 for X, 1 for O, 0 for none.
    int my_code() const { return match_cells::code_of(my_symbol); }
    // Seat 1 holds X and moves first, seat 2 holds O; any other seat waits
    // for the record or the room to say.
    void take_seat(int player_number);
    // Symbols from one's own: the other one for the opponent.
    void set_my_symbol(const QString &symbol);
};

// How the screen keeps its board in step with the opponent's.
struct TransportState {
    static constexpr double POLL_SECONDS = 2.0;
    static constexpr int MAX_QUEUED_MOVES = 2;

    bool ws_connected = false;  // the room opened and the join went out
    bool use_polling = false;
    double polling_interval = POLL_SECONDS;
    QString last_known_board_state;  // board text of the last applied poll
    qint64 last_server_turn_id = 0;  // turn holder of the last applied poll
    QList<int> queued_offline_moves;  // moves made while the room was down
    bool move_retry_pending = false;  // one queued move is being sent again
};
