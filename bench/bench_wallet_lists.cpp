// How long the history screen takes to show a reply of 500 transactions
// and the ranking screen one of 15 rows: from the parsed reply to the
// frame that shows it (the events the reply posted delivered and the
// window painted once), in a 412x915 window (offscreen), the median of
// several runs on fresh screens. A list makes the cards that fill its view
// at once and the rest on the next turns of the loop; *_full_ms is the
// time until the last card is in, the loop's turns between included.
// Beside them, the same 500 records as bare labels in a plain column, all
// made at once.
// Prints history_build_ms=..., history_full_ms=..., ranking_build_ms=...,
// ranking_full_ms=... and plain_labels_500_ms=... for bench/wallet.sh, and
// *_first_ms, the first run's shown time (the screen's first opening).
// Each screen's entrance is brought to its end before the reply is shown:
// a frame taken while the fade is still near transparent, or composed
// from the fade's kept picture, would time the building without the
// painting, and where the fade stands when the reply lands would decide
// the figure. bench/entrance.sh times a reply landing mid-entrance.
// `bench_wallet_lists history` or `... ranking` times that screen alone
// (under callgrind, say, with --toggle-collect='*show_and_paint*' to count
// only the timed part of every run but the first).
#include "screen_bench_support.h"

#include "core/service_request.h"
#include "screen/history_page.h"
#include "screen/ranking_page.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "widgets/entrance_animation.h"
#include "widgets/scrolling_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int RUNS = 15;

// Brings what a reply changed onto the screen, as the loop's next turn
// does: every event it posted (shows, layout requests) delivered, then one
// frame painted.
void next_frame(QWidget *window) {
    QCoreApplication::sendPostedEvents();
    window->repaint();
}

// Ends the screen's own entrance now: the screen is then painted as it
// stands, with no effect between it and the window.
void end_entrance(QWidget *screen) {
    for (auto *entrance : screen->findChildren<EntranceAnimation *>(Qt::FindDirectChildrenOnly)) {
        entrance->setCurrentTime(entrance->duration());
    }
    QCoreApplication::sendPostedEvents();
}

QByteArray history_body() {
    const char *types[] = {"game", "game", "deposit", "withdraw", "cancellation"};
    const char *statuses[] = {"", "", "completed", "pending", ""};
    QJsonArray transactions;
    for (int i = 0; i < 500; ++i) {
        QJsonObject item{{"type", types[i % 5]},
                         {"amount", i % 2 ? 12.5 : -5},
                         {"description", QStringLiteral("Stake for ball sort game #%1").arg(1000 + i)},
                         {"created_at", "2026-12-30T07:21:14Z"}};
        if (*statuses[i % 5]) {
            item.insert("status", statuses[i % 5]);
        }
        transactions.append(item);
    }
    return QJsonDocument(QJsonObject{{"transactions", transactions},
                                     {"current_balances", QJsonObject{{"played_balance", 10}, {"real_balance", 20}}}})
        .toJson(QJsonDocument::Compact);
}

// The timed part: the reply shown and the frame that shows it. Its own
// function, so that a profiler can count this part alone; the first run
// (fonts, pictures and measures not yet known) goes through a function of
// its own (never merged with it), so that the count of the other runs
// leaves it out.
template <typename Screen>
[[gnu::noipa]] void show_and_paint(Screen *screen, const ServiceReply &reply, QWidget *window) {
    screen->show_reply(reply);
    next_frame(window);
}

template <typename Screen>
[[gnu::noipa]] void show_first(Screen *screen, const ServiceReply &reply, QWidget *window) {
    screen->show_reply(reply);
    next_frame(window);
}

struct Build {
    double shown_ms = -1.0;  // the reply on display
    double full_ms = -1.0;   // every card made
    double first_ms = -1.0;  // shown_ms of the first run alone
};

// Opens the screen with its own request held, then times show(reply).
template <typename Screen>
Build time_screen(AppFixture &app, const QString &id, const QByteArray &path, const QByteArray &body) {
    app.service.clear_routes();
    app.service.route("GET", path, FakeReply::held());
    const ServiceReply reply = ServiceReply::from_exchange(HttpRequest::RESULT_SUCCESS, 200, body);
    std::vector<double> shown;
    std::vector<double> full;
    for (int i = 0; i < RUNS; ++i) {
        auto *screen = qobject_cast<Screen *>(app.open(id));
        auto *list = screen ? screen->template findChild<ScrollingList *>() : nullptr;
        if (!list) {
            return {};
        }
        // The screen left is deleted on the loop's next turn, long before
        // a reply lands; this loop has no turns of its own, so it is
        // deleted here (left in place, every run's window would hold all
        // the screens of the runs before it).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        end_entrance(screen);
        lay_out(app.window.get());
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (i == 0) {
            show_first(screen, reply, app.window.get());
        } else {
            show_and_paint(screen, reply, app.window.get());
        }
        shown.push_back(double(clock.nsecsElapsed()) / 1e6);
        // Bounded: a list of 500 is made long before this.
        for (int turn = 0; list->pending() > 0 && turn < 100000; ++turn) {
            QCoreApplication::processEvents();
        }
        next_frame(app.window.get());
        full.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {median(shown), median(full), shown.front()};
}

double time_plain_labels(QWidget *window) {
    std::vector<double> runs;
    for (int i = 0; i < RUNS; ++i) {
        QScrollArea area(window);
        area.setWidgetResizable(true);
        area.resize(412, 915);
        QElapsedTimer clock;
        clock.start();
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        for (int n = 0; n < 500; ++n) {
            layout->addWidget(new QLabel(QStringLiteral("Stake for ball sort game #%1  -5.0 coins").arg(n), column));
        }
        area.setWidget(column);
        lay_out(&area);
        runs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication qt(argc, argv);
    AppFixture app;
    if (!app.ok()) {
        std::fprintf(stderr, "could not start the scripted service\n");
        return 1;
    }
    app.window->resize(412, 915);
    app.window->show();
    app.sign_in(QJsonObject{{"id", 7}, {"real_balance", 20}, {"played_balance", 10}});
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool all = only.isEmpty();
    bool failed = false;
    if (all || only == QLatin1String("history")) {
        const Build history = time_screen<HistoryPage>(app, QStringLiteral("screen/historyPage"),
                                                       "/api/v1/transactions/history", history_body());
        std::printf("history_build_ms=%.2f\nhistory_full_ms=%.2f\nhistory_first_ms=%.2f\n", history.shown_ms,
                    history.full_ms, history.first_ms);
        failed = failed || history.shown_ms < 0;
    }
    if (all || only == QLatin1String("ranking")) {
        const Build ranking = time_screen<RankingPage>(app, QStringLiteral("screen/rankingPage"),
                                                       "/api/v1/pools/active-pool", ranking_body());
        std::printf("ranking_build_ms=%.2f\nranking_full_ms=%.2f\nranking_first_ms=%.2f\n", ranking.shown_ms,
                    ranking.full_ms, ranking.first_ms);
        failed = failed || ranking.shown_ms < 0;
    }
    if (all) {
        std::printf("plain_labels_500_ms=%.2f\n", time_plain_labels(app.window.get()));
    }
    return failed ? 1 : 0;
}
