// The game screen at phone size, offscreen, in process: the time from a
// synthesized tap release on the destination tube to the end of the repaint
// that shows the predicted board, and how many tube widgets that repaint
// touched. Beside it, in the same run, the time to repaint the two tubes
// alone and every tube, which is what every move would cost if the board
// were redrawn whole. The backdrop animates as it does for a player. The
// tap-to-paint time is also taken with colour-blind marks on, in rounds
// that alternate with the plain board.
//
//   bench_board_screen [--moves N]
#include "bench_support.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "widgets/tube_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void send_mouse(QWidget *widget, QEvent::Type type) {
    const QPointF at = widget->rect().center();
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

std::vector<int> paint_counts(const QList<TubeView *> &views) {
    std::vector<int> counts;
    for (TubeView *view : views) {
        counts.push_back(view->paint_count());
    }
    return counts;
}

}  // namespace

int main(int argc, char **argv) {
    default_to_offscreen();
    QApplication app(argc, argv);
    const int moves = moves_option(app, 400);

    AppFixture fixture;
    if (!start_run_mover(fixture)) {
        return 1;
    }
    fixture.window->show();

    // Plain and colour-blind-marked boards take turns in rounds, so that
    // both see the same machine state; each round opens a fresh screen.
    BallSortGame *screen = nullptr;
    QList<TubeView *> views;
    const auto open_screen = [&](bool marks) {
        fixture.config->set_colour_blind_marks(marks);
        screen = open_settled_game(fixture);
        if (!screen) {
            return false;
        }
        views = screen->tube_views();
        return pump_until([&] { return views.last()->paint_count() > 0; });
    };

    std::vector<double> tap_to_paint_ms;
    std::vector<double> marks_tap_to_paint_ms;
    std::vector<double> repainted;
    int failures = 0;
    QElapsedTimer clock;
    clock.start();
    const auto time_moves = [&](int count, std::vector<double> &times, bool count_repaints) {
        for (int i = 0; i < count && failures == 0; ++i) {
            TubeView *source = views.at(i % 2 == 0 ? 10 : 11);
            TubeView *destination = views.at(i % 2 == 0 ? 11 : 10);

            send_mouse(source, QEvent::MouseButtonPress);
            send_mouse(source, QEvent::MouseButtonRelease);
            const int lit = source->paint_count();
            pump_until([&] { return source->paint_count() > lit; });
            QCoreApplication::processEvents();

            send_mouse(destination, QEvent::MouseButtonPress);
            const std::vector<int> before = paint_counts(views);
            const qint64 start = clock.nsecsElapsed();
            send_mouse(destination, QEvent::MouseButtonRelease);
            const bool painted = pump_until([&] {
                return source->paint_count() > before[std::size_t(source->index())] &&
                       destination->paint_count() > before[std::size_t(destination->index())];
            });
            const qint64 end = clock.nsecsElapsed();
            if (!painted || destination->balls() != BallTube{3, 3}) {
                ++failures;
                break;
            }
            times.push_back(double(end - start) / 1.0e6);
            if (count_repaints) {
                const std::vector<int> after = paint_counts(views);
                int changed = 0;
                for (std::size_t t = 0; t < after.size(); ++t) {
                    changed += after[t] != before[t] ? 1 : 0;
                }
                repainted.push_back(changed);
            }

            if (!pump_until([&] { return !screen->client().sending_moves(); })) {
                ++failures;
            }
        }
    };
    constexpr int ROUNDS = 4;
    // Even moves per round: each round ends with the run back in tube 10,
    // where a fresh screen's board has it.
    const int per_round = std::max(2, (moves / ROUNDS) & ~1);
    for (int round = 0; round < ROUNDS && failures == 0; ++round) {
        for (const bool marks : {false, true}) {
            if (!open_screen(marks)) {
                std::fprintf(stderr, "the board did not arrive\n");
                return 1;
            }
            time_moves(per_round, marks ? marks_tap_to_paint_ms : tap_to_paint_ms, !marks);
        }
    }
    // The figures below are taken on a plain board, as before the marks.
    if (failures == 0 && !open_screen(false)) {
        std::fprintf(stderr, "the board did not arrive\n");
        return 1;
    }

    // Repaints through the same path without a tap: the two tubes a move
    // changes, and every tube, as a full redraw of the board would have it.
    const auto time_repaint = [&](const QList<TubeView *> &targets) {
        std::vector<double> ms;
        for (int i = 0; i < 100 && failures == 0; ++i) {
            const std::vector<int> before = paint_counts(targets);
            const qint64 start = clock.nsecsElapsed();
            for (TubeView *view : targets) {
                view->update();
            }
            const bool painted = pump_until([&] {
                const std::vector<int> now = paint_counts(targets);
                for (std::size_t t = 0; t < now.size(); ++t) {
                    if (now[t] == before[t]) {
                        return false;
                    }
                }
                return true;
            });
            ms.push_back(double(clock.nsecsElapsed() - start) / 1.0e6);
            failures += painted ? 0 : 1;
        }
        return percentile(ms, 0.5);
    };
    const double two = time_repaint({views.at(10), views.at(11)});
    const double all = time_repaint(views);

    const double median = percentile(tap_to_paint_ms, 0.5);
    const int extra = int(std::count_if(repainted.begin(), repainted.end(), [](double n) { return n > 2; }));
    std::printf("moves=%zu failures=%d tubes=12 window=%dx%d platform=%s\n", tap_to_paint_ms.size(), failures,
                fixture.window->width(), fixture.window->height(), qPrintable(QGuiApplication::platformName()));
    std::printf("tap_to_paint_ms p10=%.3f median=%.3f p90=%.3f p99=%.3f\n", percentile(tap_to_paint_ms, 0.1), median,
                percentile(tap_to_paint_ms, 0.9), percentile(tap_to_paint_ms, 0.99));
    std::printf("tubes_repainted median=%.0f max=%.0f moves_with_more_than_two=%d (a backdrop frame in between)\n",
                percentile(repainted, 0.5), percentile(repainted, 1.0), extra);
    std::printf("repaint_ms two_tubes=%.3f all_tubes=%.3f all_vs_two=%.2f\n", two, all, two > 0 ? all / two : 0.0);
    const double marks_median = percentile(marks_tap_to_paint_ms, 0.5);
    std::printf("tap_to_paint_ms=%.3f tubes_repainted=%.0f\n", median, percentile(repainted, 0.5));
    std::printf("tap_to_paint_marks_ms=%.3f marks_vs_plain=%.2f\n", marks_median,
                median > 0 ? marks_median / median : 0.0);
    return failures == 0 ? 0 : 1;
}
