#pragma once

#include "match/match_state.h"
#include "screen/screen_ids.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

class QWidget;

// What the match screen offers the part of it that ends a match (the menu,
// the draw offer, the popups and the way back).
class MatchEndingsHost {
public:
    virtual ~MatchEndingsHost() = default;

    // The live state of the match and of its transport.
    virtual MatchState &match_state() = 0;
    virtual TransportState &transport_state() = 0;
    // The screen: the menu button, popups and dialogs are its children.
    virtual QWidget *ending_parent() = 0;
    // A room message; dropped unless the room is open.
    virtual void send_room_message(const QJsonObject &message) = 0;
    virtual bool room_open() const = 0;
    // Ends the room connection for good, without turning polling on.
    virtual void close_room() = 0;
    virtual void set_status(const QString &text) = 0;
    virtual void set_status(const QString &text, const QColor &colour) = 0;
    // Off: no cell takes a tap and the own turn ends. On: every cell takes
    // taps again (the turn stays as it is).
    virtual void set_cells_enabled(bool on) = 0;
    // Polling off for the rest of the match.
    virtual void stop_polling() = 0;
    // After a win the service did not confirm (the match runs on): polling
    // on again unless the room is open, and one poll now.
    virtual void resume_sync() = 0;
    virtual void refresh_turn_display() = 0;
    virtual void switch_screen(ScreenId id) = 0;
};

// What the match screen asks of its endings.
class MatchEndingsPort {
public:
    virtual ~MatchEndingsPort() = default;

    // The "⋮" menu button, placed by the endings and kept placed.
    virtual void create_menu_button() = 0;
    // The local win rule found five of the own symbol.
    virtual void start_win_ending() = 0;
    // The service says the match is over: 0 a draw, the own id a win
    // (nothing is reported back), any other id a loss.
    virtual void end_from_poll(qint64 winner_id) = 0;
    virtual void show_crash_ending() = 0;
    // An opponent's offer seen by a poll (the screen has marked it).
    virtual void open_draw_dialog() = 0;
    // Asked by a popup button and by the timer after an own win: runs once.
    virtual void return_to_menu() = 0;
    // The screen is going away (its children are still alive).
    virtual void screen_leaving() = 0;
};
