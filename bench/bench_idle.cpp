// What the game screen costs while a player thinks: the screen open on a
// mid-game board in a phone-sized window (offscreen), nobody touching it,
// its animations running as they do for a player. The process's CPU time
// is read once a second for --seconds seconds; prints the median share of
// one core, the spread, and how often the tubes were repainted meanwhile.
//
//   bench_idle [--seconds N] [--width W --height H]
#include "bench_support.h"
#include "process_cpu.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "widgets/tube_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

int tube_paints(const QList<TubeView *> &views) {
    int total = 0;
    for (const TubeView *view : views) {
        total += view->paint_count();
    }
    return total;
}

}  // namespace

int main(int argc, char **argv) {
    default_to_offscreen();
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({"seconds", "Seconds to watch.", "n", "10"});
    args.addOption({"width", "Window width.", "px", "412"});
    args.addOption({"height", "Window height.", "px", "915"});
    args.process(app);
    const int seconds = std::max(2, args.value("seconds").toInt());
    const QSize window_size(args.value("width").toInt(), args.value("height").toInt());

    AppFixture fixture;
    if (!start_run_mover(fixture)) {
        return 1;
    }
    fixture.window->resize(window_size);
    fixture.window->show();
    BallSortGame *screen = open_settled_game(fixture, 10000);
    if (!screen) {
        std::fprintf(stderr, "the game screen did not settle\n");
        return 1;
    }
    // Past the entrance and the first replies: from here on nothing but
    // the screen's own motion happens.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    const QList<TubeView *> views = screen->tube_views();
    std::vector<double> shares;
    const int paints_before = tube_paints(views);
    QElapsedTimer wall;
    wall.start();
    double last_cpu = own_cpu_seconds();
    qint64 last_ns = wall.nsecsElapsed();
    QEventLoop loop;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    sampler.setInterval(1000);
    QObject::connect(&sampler, &QTimer::timeout, &loop, [&] {
        const double cpu = own_cpu_seconds();
        const qint64 ns = wall.nsecsElapsed();
        shares.push_back(100.0 * (cpu - last_cpu) / (double(ns - last_ns) / 1e9));
        last_cpu = cpu;
        last_ns = ns;
        if (int(shares.size()) == seconds) {
            loop.quit();
        }
    });
    sampler.start();
    loop.exec();
    const double watched = double(wall.nsecsElapsed()) / 1e9;
    const int paints = tube_paints(views) - paints_before;

    std::vector<double> sorted = shares;
    std::sort(sorted.begin(), sorted.end());
    std::printf("window=%dx%d seconds=%d cpu_pct_min=%.2f cpu_pct_max=%.2f tube_repaints_per_s=%.1f\n",
                window_size.width(), window_size.height(), seconds, sorted.front(), sorted.back(),
                double(paints) / watched);
    std::printf("idle_game_cpu_pct=%.2f\n", percentile(shares, 0.5));
    return 0;
}
