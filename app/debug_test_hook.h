#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class BallSortGame;
struct AppContext;

// The debug builds' test hook: with TOVI_TEST_GAME set, the app opens that
// ball-sort game directly, makes the move TOVI_TEST_MOVE ("from,to"), saves
// the window as "ballsort_test.png" in the data directory, prints
// "SHOT <path> | <status line>" and quits.
//
// DEBUG BUILDS ONLY: it writes TOVI_TEST_TOKEN into the session as the
// player's token, a token handed in from outside the app, so a release
// build never runs it.
class DebugTestHook : public QObject {
    Q_OBJECT
public:
    static constexpr int MOVE_DELAY_MS = 2500;
    static constexpr int SHOT_DELAY_MS = 1000;
    static constexpr const char *SHOT_FILE = "ballsort_test.png";

    // In a debug build with TOVI_TEST_GAME set and not empty, shows the game
    // screen for that game in place of the screen on display and answers
    // the hook driving it (a child of the screen); otherwise nullptr. The
    // composition root calls it after starting the global services, before
    // opening the first screen.
    static DebugTestHook *open_from_environment(AppContext &context);

    BallSortGame *screen() const;
    bool active() const { return step_ > 0; }
    // What runs once the picture is saved; quits the app unless replaced.
    void set_quit_handler(std::function<void()> quit) { quit_app_ = std::move(quit); }
    // How long the hook waits before its move and then before its picture;
    // a running wait starts again with the new length.
    void set_delays(int move_delay_ms, int shot_delay_ms);

signals:
    // The window was saved: the file and the status line's text.
    void shot_saved(const QString &path, const QString &status);

private:
    DebugTestHook(AppContext &context, BallSortGame &screen);
    void _move();
    void _shoot();

    AppContext &context_;
    QPointer<BallSortGame> screen_;
    QTimer timer_;
    int step_ = 0;  // 0: done; 1: waiting to move; 2: waiting to shoot
    int move_delay_ms_ = MOVE_DELAY_MS;
    int shot_delay_ms_ = SHOT_DELAY_MS;
    std::function<void()> quit_app_;
};
