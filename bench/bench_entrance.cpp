// What one frame of a screen's entrance (the shared 0.5 s scale and fade)
// costs, beside one frame of the same screen painted straight once the
// entrance is over, in a 412x915 window (offscreen). The entrance is driven
// frame by frame at 60 frames a second with nothing else running, so the
// screen's content stays the same from one frame to the next, as it does
// while a screen waits for its first reply. The first frame of an entrance
// has to paint the screen whatever the effect keeps; it is reported on its
// own (entrance_first_ms) and left out of entrance_frame_ms.
//
// Prints, per screen, entrance_frame_ms_<name>=, entrance_first_ms_<name>=
// and direct_frame_ms_<name>= (medians over every frame of several fresh
// entrances), then entrance_frame_ms= and direct_frame_ms=, the medians of
// the per-screen figures; and ranking_reply_frame_ms=, the ranking's reply
// shown and its one frame painted, the reply landing 150 ms into the
// entrance, beside ranking_reply_direct_ms=, the same with the entrance over.
// `bench_entrance NAME [PASSES [RUNS]]` runs one screen (or `reply`, the
// ranking's reply frames), RUNS entrances
// whose frames after the first are played PASSES times over (1 by
// default). bench/entrance.sh counts the instructions of an entrance frame
// as the difference of two callgrind runs, 1 pass and 3, all threads
// included (Qt blends large pictures on worker threads): divided by the
// frames added (frames_<name>= is how many were timed). renders_<name>= is
// how many pictures of the screen all the timed frames made.
#include "screen_bench_support.h"

#include "core/service_request.h"
#include "screen/ranking_page.h"
#include "support/app_fixture.h"
#include "support/fake_service.h"
#include "widgets/entrance_animation.h"
#include "widgets/floating_signs.h"
#include "widgets/scrolling_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int RUNS = 7;
constexpr double FRAME_MS = 1000.0 / 60.0;

// Where the decoration's own timer has moved it by `ms`: on its ticks only.
double decoration_seconds(int ms) {
    return (ms / FloatingSigns::FRAME_MS) * FloatingSigns::FRAME_MS / 1000.0;
}

// One frame: the entrance (and the decoration, if any) moved on, and the
// window repainted where that asked for it (the update request it posted
// delivered). Functions of their own, so that a profiler can count each
// kind alone.
[[gnu::noipa]] void fade_first_frame(QAbstractAnimation *entrance, FloatingSigns *signs, int ms) {
    entrance->setCurrentTime(ms);
    if (signs) {
        signs->advance_to(decoration_seconds(ms));
    }
    QCoreApplication::sendPostedEvents();
}

[[gnu::noipa]] void fade_next_frame(QAbstractAnimation *entrance, FloatingSigns *signs, int ms) {
    entrance->setCurrentTime(ms);
    if (signs) {
        signs->advance_to(decoration_seconds(ms));
    }
    QCoreApplication::sendPostedEvents();
}

[[gnu::noipa]] void direct_frame(QWidget *screen) {
    screen->update();
    QCoreApplication::sendPostedEvents();
}

EntranceAnimation *entrance_of(QWidget *screen) {
    const auto animations = screen->findChildren<EntranceAnimation *>(Qt::FindDirectChildrenOnly);
    for (EntranceAnimation *animation : animations) {
        if (animation->item() == screen) {
            return animation;
        }
    }
    return nullptr;
}

struct Figures {
    double frame_ms = -1.0;
    double first_ms = -1.0;
    double direct_ms = -1.0;
    int frames = 0;   // timed after the first, in all runs
    int renders = 0;  // pictures of the screen made for them, in all runs
};

// Opens the screen `runs` times and plays each entrance frame by frame, the
// frames after the first `passes` times over.
Figures time_entrance(AppFixture &app, const char *screen_id, bool ranking_rows, int passes, int runs) {
    std::vector<double> frames;
    std::vector<double> firsts;
    std::vector<double> directs;
    int renders = 0;
    const ServiceReply reply = ServiceReply::from_exchange(HttpRequest::RESULT_SUCCESS, 200, ranking_body());
    for (int run = 0; run < runs; ++run) {
        QWidget *screen = app.open(QString::fromLatin1(screen_id));
        if (!screen) {
            return {};
        }
        // The benchmark drives the frames, from the screen's first moment
        // (under a profiler, the time spent laying it out would otherwise
        // have played the entrance through).
        EntranceAnimation *entrance = entrance_of(screen);
        if (!entrance) {
            return {};
        }
        entrance->pause();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (ranking_rows) {
            if (auto *page = qobject_cast<RankingPage *>(screen)) {
                page->show_reply(reply);
            }
        }
        lay_out(app.window.get());
        // Bounded: a list of 15 rows is made long before this.
        auto *list = screen->findChild<ScrollingList *>();
        for (int turn = 0; list && list->pending() > 0 && turn < 100000; ++turn) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        auto *signs = screen->findChild<FloatingSigns *>();
        if (signs) {
            signs->frame_timer()->stop();
        }
        const int duration = entrance->duration();
        QElapsedTimer clock;
        clock.start();
        fade_first_frame(entrance, signs, int(FRAME_MS));
        firsts.push_back(double(clock.nsecsElapsed()) / 1e6);
        for (int pass = 0; pass < passes; ++pass) {
            for (int frame = 2; frame * FRAME_MS < duration; ++frame) {
                const int ms = int(frame * FRAME_MS);
                clock.start();
                fade_next_frame(entrance, signs, ms);
                frames.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
        }
        if (entrance->effect()) {
            renders += entrance->effect()->source_renders();
        }
        entrance->setCurrentTime(duration);  // over: the effect is taken off
        QCoreApplication::sendPostedEvents();
        for (int frame = 0; frame < 30; ++frame) {
            clock.start();
            direct_frame(screen);
            directs.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    return {median(frames), median(firsts), median(directs), int(frames.size()), renders};
}

[[gnu::noipa]] void reply_frame(RankingPage *page, const ServiceReply &reply) {
    page->show_reply(reply);
    QCoreApplication::sendPostedEvents();
}

// The ranking's reply shown and the one frame that shows it (the events it
// posted delivered, the window repainted once), the reply landing
// `land_ms` into the entrance, or with the entrance over when `land_ms` is
// negative. The median of `runs` fresh screens.
double time_ranking_reply(AppFixture &app, int land_ms, int runs) {
    const ServiceReply reply = ServiceReply::from_exchange(HttpRequest::RESULT_SUCCESS, 200, ranking_body());
    std::vector<double> shown;
    for (int run = 0; run < runs; ++run) {
        auto *page = qobject_cast<RankingPage *>(app.open(QStringLiteral("screen/rankingPage")));
        EntranceAnimation *entrance = page ? entrance_of(page) : nullptr;
        if (!entrance) {
            return -1.0;
        }
        entrance->pause();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lay_out(app.window.get());
        QCoreApplication::processEvents();
        for (int frame = 1; frame * FRAME_MS <= (land_ms < 0 ? entrance->duration() : land_ms); ++frame) {
            fade_next_frame(entrance, nullptr, int(frame * FRAME_MS));
        }
        if (land_ms < 0) {
            entrance->setCurrentTime(entrance->duration());
            QCoreApplication::sendPostedEvents();
        }
        QElapsedTimer clock;
        clock.start();
        reply_frame(page, reply);
        shown.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(shown);
}

struct Screen {
    const char *name;
    const char *id;
    bool ranking_rows;
};

constexpr Screen SCREENS[] = {
    {"ranking", "screen/rankingPage", true},
    {"home", "screen/homePage", false},
    {"stakes", "screen/ball_sort_before_play", false},
    {"withdraw", "screen/withdrawPage", false},
};

}  // namespace

int main(int argc, char **argv) {
    QApplication qt(argc, argv);
    AppFixture app;
    if (!app.ok()) {
        std::fprintf(stderr, "could not start the scripted service\n");
        return 1;
    }
    // Nothing answered: no reply changes a screen while its frames are timed.
    app.service.set_handler([](const FakeRequest &) { return FakeReply::held(); });
    app.window->resize(412, 915);
    app.window->show();
    app.sign_in(QJsonObject{{"id", 7}, {"real_balance", 20}, {"played_balance", 10}});
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : RUNS;
    std::vector<double> entrance_all;
    std::vector<double> direct_all;
    bool failed = false;
    for (const Screen &screen : SCREENS) {
        if (!only.isEmpty() && only != QLatin1String(screen.name)) {
            continue;
        }
        const Figures figures = time_entrance(app, screen.id, screen.ranking_rows, passes, runs);
        std::printf("entrance_frame_ms_%s=%.3f\nentrance_first_ms_%s=%.3f\ndirect_frame_ms_%s=%.3f\nframes_%s=%d\n"
                    "renders_%s=%d\n",
                    screen.name, figures.frame_ms, screen.name, figures.first_ms, screen.name, figures.direct_ms,
                    screen.name, figures.frames, screen.name, figures.renders);
        failed = failed || figures.frame_ms < 0;
        entrance_all.push_back(figures.frame_ms);
        direct_all.push_back(figures.direct_ms);
    }
    if (!entrance_all.empty()) {
        std::printf("entrance_frame_ms=%.3f\ndirect_frame_ms=%.3f\n", median(entrance_all), median(direct_all));
    }
    if (only.isEmpty() || only == QLatin1String("reply")) {
        std::printf("ranking_reply_frame_ms=%.3f\nranking_reply_direct_ms=%.3f\n", time_ranking_reply(app, 150, runs),
                    time_ranking_reply(app, -1, runs));
    }
    return failed ? 1 : 0;
}
