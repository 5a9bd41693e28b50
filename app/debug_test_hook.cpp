/*
 * Runs a two-stage script on one single-shot timer: the constructor arms it for the move, _move
 * arms it again for the picture, and _shoot ends the run. The timeout handler picks the stage from
 * step_, so step_ is set before the timer starts. The hook is a child of the screen, so deleting
 * the screen also ends the script.
 */
#include "debug_test_hook.h"

#include "ballsort/ball_sort_client.h"
#include "core/app_context.h"
#include "core/config.h"
#include "core/console.h"
#include "core/global_session.h"
#include "screen/ball_sort_game.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

DebugTestHook *DebugTestHook::open_from_environment(AppContext &context) {
    if (!context.config.settings().debug_build) {
        return nullptr;
    }
    const QString game = qEnvironmentVariable("TOVI_TEST_GAME").trimmed();
    if (game.isEmpty() || !context.session.screen_host()) {
        return nullptr;
    }
    // Before the screen exists: its first board request carries this token.
    context.session.set_auth_token(qEnvironmentVariable("TOVI_TEST_TOKEN"));
    auto *screen = new BallSortGame(context, game.toLongLong(), 1, 0, false);
    auto *hook = new DebugTestHook(context, *screen);
    context.session.present_screen(screen);
    return hook;
}

DebugTestHook::DebugTestHook(AppContext &context, BallSortGame &screen)
    : QObject(&screen), context_(context), screen_(&screen), quit_app_([] { QCoreApplication::quit(); }) {
    console::print(QStringLiteral("[BALL_SORT] Test hook on game_id=") + QString::number(screen.client().game_id()));
    step_ = 1;
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (step_ == 1) {
            _move();
        } else if (step_ == 2) {
            _shoot();
        }
    });
    timer_.start(move_delay_ms_);
}

BallSortGame *DebugTestHook::screen() const { return screen_; }

void DebugTestHook::set_delays(int move_delay_ms, int shot_delay_ms) {
    move_delay_ms_ = move_delay_ms;
    shot_delay_ms_ = shot_delay_ms;
    // Starting a running QTimer counts from zero again: 2000 ms into the first wait,
    // set_delays(100, 50) fires the move 100 ms from now. After the picture the timer is idle, and
    // new delays do not revive it.
    if (timer_.isActive()) {
        timer_.start(step_ == 1 ? move_delay_ms : shot_delay_ms);
    }
}

void DebugTestHook::_move() {
    const QString move = qEnvironmentVariable("TOVI_TEST_MOVE").trimmed();
    if (!move.isEmpty()) {
        const QStringList parts = move.split(QLatin1Char(','));
        bool from_ok = false;
        bool to_ok = false;
        // Both parts must parse as integers: "3, 5" gives 3 and 5, while "3" or "3,x" only warns.
        const int from = parts.size() == 2 ? parts.at(0).trimmed().toInt(&from_ok) : -1;
        const int to = parts.size() == 2 ? parts.at(1).trimmed().toInt(&to_ok) : -1;
        if (from_ok && to_ok) {
            screen_->client().move_ball(from, to);
        } else {
            console::warn(QStringLiteral("[BALL_SORT] TOVI_TEST_MOVE is not \"from,to\": ") + move);
        }
    }
    // Reached without a valid move too, so the picture is still taken.
    step_ = 2;
    timer_.start(shot_delay_ms_);
}

void DebugTestHook::_shoot() {
    // Cleared first, so active() is already false for shot_saved listeners and the quit handler.
    step_ = 0;
    QDir().mkpath(context_.data_dir);
    const QString path = QDir(context_.data_dir).filePath(QString::fromLatin1(SHOT_FILE));
    const QString status = screen_->client().status();
    if (screen_->window()->grab().save(path, "PNG")) {
        console::print(QStringLiteral("SHOT ") + path + QStringLiteral(" | ") + status);
        emit shot_saved(path, status);
    } else {
        console::error(QStringLiteral("[BALL_SORT] Could not save the test picture to ") + path);
    }
    // Also runs after a failed save; an empty handler leaves the app open.
    if (quit_app_) {
        quit_app_();
    }
}
