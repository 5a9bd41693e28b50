#pragma once

#include "ballsort/ball_sort_board.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "support/fake_service.h"
#include "widgets/tube_view.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// A mid-game board of twelve tubes; a run of two stands in `tube` (10 or
// 11, the two otherwise empty tubes), so moving it between them is always
// predicted and the board never changes size.
inline BallTubes board_with_run_in(int tube) {
    BallTubes tubes{{0, 1, 2, 3}, {3, 2, 1, 0}, {4, 4, 5, 5}, {5, 6, 6, 7}, {7, 8, 8, -1}, {-1, 9, 9, 10},
                    {10, 11, 11, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, -1}, {}, {}};
    tubes[tube] = {3, 3};
    return tubes;
}

// The service's answer carrying `tubes` as the board in play.
inline QJsonObject game_reply(const BallTubes &tubes) {
    return game_reply_json(game_json(tubes, true, 30));
}

// A service that starts the game on board_with_run_in(10) and answers every
// move with the board after it, counting the moves in `moves_answered`.
inline FakeService::Handler run_mover_service(int *moves_answered = nullptr) {
    return [moves_answered](const FakeRequest &request) {
        if (request.path().endsWith("/board")) {
            return FakeReply::json(game_reply(board_with_run_in(10)));
        }
        if (moves_answered) {
            ++*moves_answered;
        }
        return FakeReply::json(game_reply(board_with_run_in(request.json().value(QStringLiteral("to")).toInt())));
    };
}

// The value below which a share `p` (0 to 1) of `values` falls, nearest rank.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The number of moves to time: --moves N, at least 10.
inline int moves_option(const QCoreApplication &app, int default_moves) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("moves"), QStringLiteral("moves to time"), QStringLiteral("n"),
                      QString::number(default_moves)});
    parser.process(app);
    return std::max(10, parser.value(QStringLiteral("moves")).toInt());
}

// Offscreen, unless the platform was chosen from outside. Before the
// application is made.
inline void default_to_offscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Turns the event loop until `done()` holds; false once `limit_ms` is over.
template <typename Done>
bool pump_until(Done done, int limit_ms = 5000) {
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > limit_ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The game screen presented on the run mover's board, once it has settled
// (all twelve tubes there, its entrance over); nullptr when it has not
// within `limit_ms`.
inline BallSortGame *open_settled_game(AppFixture &fixture, int limit_ms = 5000) {
    auto *screen = new BallSortGame(*fixture.context, 1, 1, 0, false);
    fixture.session->present_screen(screen);
    if (!pump_until([screen] { return screen->tube_views().size() == 12 && !screen->graphicsEffect(); }, limit_ms)) {
        return nullptr;
    }
    return screen;
}

// Signs the fixture's player in against the run mover service; says why not
// when the scripted service could not start.
inline bool start_run_mover(AppFixture &fixture, int *moves_answered = nullptr) {
    if (!fixture.ok()) {
        std::fprintf(stderr, "could not start the scripted service\n");
        return false;
    }
    fixture.sign_in();
    fixture.service.set_handler(run_mover_service(moves_answered));
    return true;
}
