#pragma once

#include "ballsort/ball_sort_board.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

class Config;
class GlobalSession;
class GlobalTranslations;
class NetClient;

// The logic half of the ball-sort game screen: one game that already exists
// on the service. It fetches the board, predicts each move so the board
// answers at once, sends the moves one by one in the order played, lets the
// service's board win whenever it must, and reports the end of the game.
// The service is authoritative; nothing here decides a result.
//
// Everything the screen draws comes from here: the view (`board()`), which
// tubes changed (`view_changed`), the status line, the undo availability and
// the end of the game.
class BallSortClient : public QObject {
    Q_OBJECT
public:
    struct PendingMove {
        int from = 0;
        int to = 0;
        bool predicted = false;
    };

    enum class State {
        Loading,
        LoadFailed,
        PlayingIdle,
        PlayingSending,
        PlayingUndoing,
        Finished,
        Quitting,
        QuitAccepted,
    };
    Q_ENUM(State)

    // Why the quit call is made: the quit button (the game may go on when
    // the service refuses), or the back flow (the screen leaves whatever
    // the answer).
    enum class QuitKind { Quit, SubmitAndLeave };
    Q_ENUM(QuitKind)

    // The status line while the board cannot be fetched again after a move
    // that may not have arrived.
    static constexpr const char *OFFLINE_STATUS = "No connection to the game service: moves wait until the board is back";
    // How soon the board is asked for again while that lasts, doubling up
    // to the longest wait.
    static constexpr int RESYNC_FIRST_MS = 1000;
    static constexpr int RESYNC_LONGEST_MS = 16000;

    BallSortClient(Config &config, GlobalSession &session, const GlobalTranslations &texts, qint64 game_id,
                   int level, QObject *parent = nullptr);

    qint64 game_id() const { return game_id_; }
    // Only before `initialize_puzzle`: the debug test hook picks its game.
    void set_game_id(qint64 game_id) { game_id_ = game_id; }
    int level() const { return level_; }
    bool showing_game(qint64 game_id) const { return game_id == game_id_; }

    const BallSortBoard &board() const { return view_; }
    const BallTubes &view_tubes() const { return view_.tubes(); }
    int balls_per_tube() const { return view_.capacity(); }
    bool can_undo() const { return can_undo_; }
    bool undo_enabled() const;
    QString status() const { return status_; }
    const std::deque<PendingMove> &pending_moves() const { return pending_moves_; }
    bool sending_moves() const { return sending_moves_; }
    bool busy() const { return busy_; }
    bool is_completed() const { return is_completed_; }
    bool game_terminated() const { return game_terminated_; }
    double completion_time() const { return completion_time_; }
    State state() const;
    // The keep-alive channel, once the first call made it.
    NetClient *channel() const { return channel_; }
    // True while the board on screen may not be the service's and moves wait.
    bool resyncing() const { return resyncing_; }
    // Tests shorten the waits between fetches of a board that did not come.
    void set_resync_delays(int first_ms, int longest_ms);
    QTimer &resync_timer() { return resync_timer_; }

    // The status line is shared with the screen, which writes its own texts
    // through here so that one place holds what the player reads.
    void set_status(const QString &text);

    void initialize_puzzle();
    void move_ball(int from, int to);
    void _on_undo_pressed();
    void quit(QuitKind kind);
    // True while the player's solved board waits for the opponent's result.
    bool awaiting_result() const { return awaiting_result_; }
    // The service's notice says this game is decided (`result` is its word:
    // "win", "loss", "draw" or "refunded"). While the board waits for it,
    // the outcome is fetched and reported as a completing move would
    // report it; the notice's word stands in when the fetch tells nothing.
    void take_result_notice(const QString &result);
    // The screen is being left: no more play, and nothing that answers from
    // now on touches the view.
    void close();

signals:
    void view_changed(const ViewChange &change);
    void status_changed(const QString &text);
    void undo_enabled_changed(bool enabled);
    void level_changed(int level);
    // The board arrived; the screen's clock continues from `elapsed`.
    void board_loaded(double elapsed);
    // The fetched board says the player already finished this game.
    void finished_on_load();
    // A move reply with "waiting" or "completed": the whole reply.
    void game_finished(const QJsonObject &reply);
    // The game found no opponent and was called off: the stake is back.
    void game_refunded();
    void quit_answered(BallSortClient::QuitKind kind, bool accepted);
    // An undo is going out; any tube selection no longer applies.
    void undo_started();
    void select_sound_due();
    void match_sound_due();
    void victory_sound_due();

private:
    using Reply = std::function<void(const QJsonObject &reply)>;

    QString game_path(const char *action) const;
    NetClient &net();
    void call(const QString &method, const char *action, const std::optional<QJsonObject> &payload,
              Reply done);

    void _apply_view(const QJsonObject &game);
    MovePrediction _predict_move(int from, int to) const { return view_.predict_move(from, to, texts_); }
    void _send_moves();
    void send_next_move();
    void on_move_answered(const PendingMove &move, const QJsonObject &reply);
    // The service has decided this player's game: the board solved
    // (`solved`), or the clock ran out.
    void end_play(const QJsonObject &reply, bool solved);
    void finish_sending();
    void on_board_loaded(const QJsonObject &reply);
    void on_undo_answered(const QJsonObject &reply);
    void on_quit_answered(QuitKind kind, const QJsonObject &reply);
    // Fetches the board after the view stopped matching the service's, and
    // applies it when the reply has one; `then` runs on the first answer
    // either way. Without a board, moves stay blocked and the fetch is
    // tried again, later each time, until a board comes.
    void resync_board(std::function<void()> then);
    void fetch_resync_board();
    void drop_queue();
    void refresh_undo();

    Config &config_;
    GlobalSession &session_;
    const GlobalTranslations &texts_;
    NetClient *channel_ = nullptr;

    qint64 game_id_ = 0;
    int level_ = 1;

    BallSortBoard view_;
    bool can_undo_ = false;
    QString status_;

    std::deque<PendingMove> pending_moves_;
    bool sending_moves_ = false;
    qint64 sender_game_id_ = 0;
    bool busy_ = false;
    bool is_completed_ = false;
    bool game_terminated_ = false;
    double completion_time_ = 0.0;

    bool loading_ = false;
    bool load_failed_ = false;
    int load_generation_ = 0;
    // The board on screen is known to differ from the service's until a
    // fetched board replaces it; moves wait for it.
    bool resyncing_ = false;
    std::function<void()> after_resync_;
    QTimer resync_timer_;
    int resync_first_ms_ = RESYNC_FIRST_MS;
    int resync_longest_ms_ = RESYNC_LONGEST_MS;
    int resync_delay_ms_ = RESYNC_FIRST_MS;
    // Predicted moves were dropped unsent when a quit stopped the sender;
    // should the quit fail, the board must come from the service again.
    bool dropped_unsent_ = false;
    int quits_in_flight_ = 0;
    // The back flow is waiting on the quit already on its way.
    bool leave_on_quit_answer_ = false;
    bool quit_accepted_ = false;
    bool closed_ = false;
    bool awaiting_result_ = false;
    bool fetching_result_ = false;
    bool undo_enabled_shown_ = false;
};
