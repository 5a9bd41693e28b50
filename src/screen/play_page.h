#pragma once

#include "match/match_state.h"
#include "screen/match_endings_link.h"
#include "screen/screen_base.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class MatchGrid;
class MatchGridView;
class OfflineFlush;
class QLabel;
class QTimer;
class RoomTransport;
class ServiceRequest;
struct MatchRecordReply;
struct ServiceReply;

// The head-to-head match: a 50 x 50 grid on which two players take turns
// placing X and O, five in a row winning. The board is kept in step with
// the opponent's over the match's room, or by asking the service every two
// seconds when the room cannot be reached; moves made while the room is
// down wait in a queue of two. Both turn clocks run on the screen, and the
// endings (menu, draw offer, popups, the way back) are its MatchEndingsPort.
class PlayPage : public ScreenBase, public MatchEndingsHost {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::MATCH;
    static constexpr int GRID_SIZE = 50;
    static constexpr int CELL_SIZE = 38;  // window pixels at the smallest phone
    static constexpr double TURN_TIME = MatchState::TURN_TIME;
    static constexpr double INACTIVITY_WARN_TIME = 270.0;
    static constexpr int LOAD_ATTEMPTS = 5;
    static constexpr int BANNER_HEIGHT = 40;

    // Every wait of the screen and what it is wired to. The defaults are
    // the game's; a test builds the screen with shorter waits (registering
    // its own factory for the screen id) instead of waiting out seconds:
    //   `load_backoff_ms` is the first wait after a 404 of the record load
    //   (each further one doubles), `clock_speed` is how many seconds the
    //   turn clocks and the inactivity timer count per real second, and
    //   `room_url` turns a room name into the room's address (the app's
    //   Config::get_colyseus_url when left empty; a test points it at a room
    //   server of its own), and `endings` builds the endings (the app's own
    //   when left empty; a test may give a recording stand-in).
    struct Options {
        int frame_ms = 16;
        int load_backoff_ms = 1000;
        int room_delay_ms = 1000;
        int connect_limit_ms = 8000;
        int poll_ms = 2000;
        int pending_release_ms = 4000;
        int flush_first_ms = 600;
        int flush_each_ms = 300;
        int win_return_ms = 3000;
        double clock_speed = 1.0;
        std::function<QString(const QString &room_name)> room_url;
        std::function<MatchEndingsPort *(PlayPage &page)> endings;
    };

    explicit PlayPage(AppContext &context, QWidget *parent = nullptr);
    PlayPage(AppContext &context, Options options, QWidget *parent = nullptr);
    ~PlayPage() override;

    // MatchEndingsHost
    MatchState &match_state() override { return state_; }
    TransportState &transport_state() override { return transport_; }
    QWidget *ending_parent() override { return this; }
    void send_room_message(const QJsonObject &message) override;
    bool room_open() const override;
    void close_room() override;
    void set_status(const QString &text) override;
    void set_status(const QString &text, const QColor &colour) override;
    void set_cells_enabled(bool on) override;
    void stop_polling() override;
    void resume_sync() override;
    void refresh_turn_display() override;
    void switch_screen(ScreenId id) override { go_to(id); }

    // For tests and the benchmark.
    const MatchState &state() const { return state_; }
    const TransportState &transport() const { return transport_; }
    MatchGrid *grid() const { return grid_; }
    MatchGridView *grid_view() const { return grid_view_; }
    bool polling_on() const;
    bool banner_visible() const;
    int load_attempt() const { return load_attempt_; }
    // A tap on a cell, as the grid reports it.
    void tap_cell(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text(const QString &key, const QHash<QString, QString> &values = {}) const;
    void _build();
    void _load_game_state(int attempt);
    void _on_load_reply(int attempt, const MatchRecordReply &answer);
    void _request_opponent_name();
    void _connect_room();
    void _on_room_opened();
    void _on_room_text(const QString &text);
    void _apply_room_ending(bool finished, bool crashed, qint64 winner_id);
    void _start_polling();
    void _poll_tick();
    void _send_poll();
    void _on_poll_reply(const ServiceReply &reply, bool offer_answered_since_sent);
    void _enqueue_offline(int index);
    void _send_queued_move(int cell);
    void _flush_offline_moves();
    void _make_move(int index);
    void _send_move_call(int cell, std::function<void(const ServiceReply &)> done = {});
    void _frame();
    void _redraw();
    void _show_banner(const QString &text);
    void _hide_banner();
    void _show_error(const QString &message);
    void _play_move_tone();
    void _update_clock_labels();
    void _update_panels();
    void _build_invalid();

    Options options_;
    MatchState state_;
    TransportState transport_;
    bool sound_on_ = true;
    int load_attempt_ = 0;
    int move_serial_ = 0;  // tells a pending release which move it belongs to
    QString opponent_name_;
    QString clock_template_;  // "⏱ {seconds}s"
    QString your_turn_text_;
    QString their_turn_text_;

    ServiceRequest *load_request_ = nullptr;
    ServiceRequest *name_request_ = nullptr;
    ServiceRequest *poll_request_ = nullptr;
    ServiceRequest *move_requests_ = nullptr;
    RoomTransport *room_ = nullptr;
    OfflineFlush *flush_ = nullptr;
    QTimer *frame_timer_ = nullptr;
    QTimer *poll_timer_ = nullptr;
    QElapsedTimer frame_clock_;
    MatchEndingsPort *endings_ = nullptr;

    QLabel *status_label_ = nullptr;
    QLabel *turn_label_ = nullptr;
    QLabel *my_name_label_ = nullptr;
    QLabel *my_clock_label_ = nullptr;
    QLabel *my_indicator_ = nullptr;
    QLabel *opponent_name_label_ = nullptr;
    QLabel *opponent_clock_label_ = nullptr;
    QLabel *opponent_indicator_ = nullptr;
    QLabel *banner_ = nullptr;
    MatchGridView *grid_view_ = nullptr;
    MatchGrid *grid_ = nullptr;
};
