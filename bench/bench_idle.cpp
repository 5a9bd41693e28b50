// What a screen costs while a player thinks: the screen open in a
// phone-sized window (offscreen), nobody touching it, its animations
// running as they do for a player. The process's CPU time is read once a
// second for --seconds seconds; prints the median share of one core and the
// spread. The game screen (the default) is opened on a mid-game board and
// also counts how often its tubes were repainted meanwhile; the other
// animated screens are there to be compared with it.
//
//   bench_idle [--screen game|start|home|stakes|match] [--seconds N] [--width W --height H]
#include "bench_support.h"
#include "process_cpu.h"
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "widgets/tube_view.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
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

QJsonObject ok(const QString &key, const QJsonValue &value) {
    return {{QStringLiteral("success"), true}, {key, value}};
}

// A player with balances, as the home and stake screens show one.
QJsonObject player() {
    return {{QStringLiteral("id"), QStringLiteral("7")},
            {QStringLiteral("phone"), QStringLiteral("+50937000000")},
            {QStringLiteral("country"), QStringLiteral("HT")},
            {QStringLiteral("played_balance"), 1250.75},
            {QStringLiteral("real_balance"), 9842.5}};
}

void answer(AppFixture &fixture, const QByteArray &method, const QByteArray &path, const QJsonObject &reply) {
    fixture.service.route(method, "/api/v1" + path, FakeReply::json(reply));
}

// The screen shown and settled (its entrance over, its first replies in),
// or nullptr when it did not come up within `limit_ms`.
QWidget *open_screen(AppFixture &fixture, const QString &name, int limit_ms) {
    if (name == QLatin1String("game")) {
        if (!start_run_mover(fixture)) {
            return nullptr;
        }
        return open_settled_game(fixture, limit_ms);
    }
    if (!fixture.ok()) {
        std::fprintf(stderr, "could not start the scripted service\n");
        return nullptr;
    }
    QWidget *screen = nullptr;
    std::function<bool()> shown = [] { return true; };
    if (name == QLatin1String("start")) {
        screen = fixture.open(QStringLiteral("screen/startPage"));
    } else if (name == QLatin1String("home")) {
        fixture.sign_in(player());
        answer(fixture, "GET", "/users/profile", ok(QStringLiteral("user"), player()));
        screen = fixture.open(QStringLiteral("screen/homePage"));
    } else if (name == QLatin1String("stakes")) {
        fixture.sign_in(player());
        QJsonArray stakes;
        for (int i = 0; i < 5; ++i) {
            stakes.append(QJsonObject{{QStringLiteral("id"), double(i + 1)},
                                      {QStringLiteral("name"), QStringLiteral("Stake %1").arg(i + 1)},
                                      {QStringLiteral("price"), double(5 * (i + 1))}});
        }
        answer(fixture, "GET", "/play-prices", ok(QStringLiteral("play_prices"), stakes));
        screen = fixture.open(QStringLiteral("screen/ball_sort_before_play"));
        shown = [screen] {
            return screen && screen->findChildren<QPushButton *>(QStringLiteral("stake_button")).size() == 5;
        };
    } else if (name == QLatin1String("match")) {
        // A match the player leads, a few cells on the board, waiting for
        // the player's move.
        fixture.sign_in(player());
        fixture.session->set_session_meta(QStringLiteral("current_game_id"), 42);
        fixture.session->set_session_meta(QStringLiteral("player_number"), 1);
        QJsonArray board;
        for (int i = 0; i < 2500; ++i) {
            board.append(i == 1275 || i == 1326 ? 2 : i == 1276 || i == 1325 ? 1 : 0);
        }
        answer(fixture, "GET", "/games/42",
               ok(QStringLiteral("game"), QJsonObject{{QStringLiteral("player1_id"), 7},
                                                      {QStringLiteral("player2_id"), 9},
                                                      {QStringLiteral("current_turn_user_id"), 7},
                                                      {QStringLiteral("board_state"), board},
                                                      {QStringLiteral("status"), QStringLiteral("active")}}));
        answer(fixture, "GET", "/users/9",
               ok(QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), QStringLiteral("opponent@tovi.ht")}}));
        screen = fixture.open(QStringLiteral("screen/playPage"));
        shown = [screen] {
            const QLabel *opponent = screen ? screen->findChild<QLabel *>(QStringLiteral("opponent_name")) : nullptr;
            return opponent && !opponent->text().isEmpty();
        };
    } else {
        std::fprintf(stderr, "no screen named %s\n", qPrintable(name));
        return nullptr;
    }
    if (!screen || !pump_until([&] { return shown() && !screen->graphicsEffect(); }, limit_ms)) {
        std::fprintf(stderr, "the %s screen did not settle\n", qPrintable(name));
        return nullptr;
    }
    return screen;
}

}  // namespace

int main(int argc, char **argv) {
    default_to_offscreen();
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addOption({"screen", "Screen to watch: game, start, home, stakes or match.", "name", "game"});
    args.addOption({"seconds", "Seconds to watch.", "n", "10"});
    args.addOption({"width", "Window width.", "px", "412"});
    args.addOption({"height", "Window height.", "px", "915"});
    args.process(app);
    const QString screen_name = args.value("screen");
    const int seconds = std::max(2, args.value("seconds").toInt());
    const QSize window_size(args.value("width").toInt(), args.value("height").toInt());

    AppFixture fixture;
    fixture.window->resize(window_size);
    fixture.window->show();
    QWidget *screen = open_screen(fixture, screen_name, 10000);
    if (!screen) {
        return 1;
    }
    // Past the entrance and the first replies: from here on nothing but
    // the screen's own motion happens.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    auto *game = qobject_cast<BallSortGame *>(screen);
    const QList<TubeView *> views = game ? game->tube_views() : QList<TubeView *>();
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
    if (game) {
        std::printf("window=%dx%d seconds=%d cpu_pct_min=%.2f cpu_pct_max=%.2f tube_repaints_per_s=%.1f\n",
                    window_size.width(), window_size.height(), seconds, sorted.front(), sorted.back(),
                    double(paints) / watched);
        std::printf("idle_game_cpu_pct=%.2f\n", percentile(shares, 0.5));
    } else {
        std::printf("screen=%s window=%dx%d seconds=%d cpu_pct_min=%.2f cpu_pct_max=%.2f idle_%s_cpu_pct=%.2f\n",
                    qPrintable(screen_name), window_size.width(), window_size.height(), seconds, sorted.front(),
                    sorted.back(), qPrintable(screen_name), percentile(shares, 0.5));
    }
    return 0;
}
