#pragma once

#include "ballsort/ball_sort_client.h"
#include "core/game_screen_info.h"
#include "screen/screen_base.h"
#include "widgets/tube_sprites.h"

#include <QList>
#include <QTimer>
#include <functional>
#include <optional>

class BallSortResultDialog;
class QGridLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class SpaceBackdrop;
class TubeView;

// The ball-sort game screen: the tubes of one game that exists on the
// service, the status line, the running time, undo, back and quit, the
// result, and the way back to the stake screen. The rules and the talk with
// the service are BallSortClient's; this is what the player sees and taps.
class BallSortGame : public ScreenBase, public GameScreenInfo {
    Q_OBJECT
public:
    static constexpr ScreenId SCREEN_ID = screen_ids::BALL_SORT_GAME;
    static constexpr ScreenId STAKE_SCREEN_ID = screen_ids::BALL_SORT_STAKES;
    static constexpr int GRID_COLUMNS = 6;
    static constexpr int GRID_SPACING_ACROSS = 2;
    static constexpr int GRID_SPACING_DOWN = 8;

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;

    BallSortGame(AppContext &context, qint64 game_id, int level, qint64 play_price_id, bool matched,
                 QWidget *parent = nullptr);
    ~BallSortGame() override;

    bool showing_game(qint64 game_id) const override { return client_->showing_game(game_id); }
    // While the solved board waits, the result the notice announces is
    // fetched and shown as the result dialog.
    void take_result_notice(const QJsonObject &notice) override;

    BallSortClient &client() { return *client_; }
    int selected_tube() const { return selected_tube_; }
    QList<TubeView *> tube_views() const { return tube_views_; }
    bool matched() const { return matched_; }

    // The clock that times the game; tests give their own.
    // The time shown carries over to the new clock.
    void set_clock(Clock clock);
    // Shows the game clock's time, and wakes up again when the figure shown
    // next is due.
    void tick();

    void play_select_sound();
    void play_match_sound();
    void play_victory_sound();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _text(const QString &key) const;
    QString _time_text(double seconds) const;
    QString _level_text(int level) const;
    void _build();
    void _build_dialogs();

    void _on_view_changed(const ViewChange &change);
    void _redraw_all();
    void _fit_tubes();
    void _on_tube_tapped(int index);
    void _clear_selection();
    void _on_board_loaded(double elapsed);
    void _on_finished_on_load();
    void _on_game_finished(const QJsonObject &reply);
    void _show_ok_button();
    void _close_play_dialogs();
    void _on_back_pressed();
    void _on_quit_pressed();
    void _on_quit_confirmed();
    void _on_quit_answered(BallSortClient::QuitKind kind, bool accepted);
    void _leave_for(ScreenId screen_id);
    void _show_time(double seconds);
    void _fit_timer_label();
    double now() const;

    BallSortClient *client_ = nullptr;
    qint64 play_price_id_ = 0;
    bool matched_ = false;
    QString time_template_;  // "Time: {seconds} s"

    SpaceBackdrop *backdrop_ = nullptr;
    QWidget *top_bar_ = nullptr;
    QWidget *main_area_ = nullptr;
    QWidget *tubes_area_ = nullptr;
    QWidget *button_bar_ = nullptr;
    QGridLayout *tubes_grid_ = nullptr;
    QList<TubeView *> tube_views_;
    TubeSprites sprites_;
    QPushButton *back_button_ = nullptr;
    QLabel *level_label_ = nullptr;
    QLabel *timer_label_ = nullptr;
    int timer_fitted_length_ = 0;  // the longest text the label was sized for
    QLabel *status_label_ = nullptr;
    QPushButton *ok_button_ = nullptr;
    QPushButton *undo_button_ = nullptr;
    QPushButton *quit_button_ = nullptr;
    QMessageBox *quit_dialog_ = nullptr;
    QMessageBox *back_dialog_ = nullptr;
    BallSortResultDialog *result_dialog_ = nullptr;

    int selected_tube_ = -1;
    std::optional<double> timer_start_;
    QTimer clock_timer_;
    Clock clock_;
    bool submitting_back_ = false;
    bool leaving_ = false;
};
