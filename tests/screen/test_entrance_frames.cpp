// The screens' entrance, frame by frame, at phone sizes: each frame looks as
// the same frame painted from a picture of the screen made for it, while
// the screen waits, when its reply lands halfway through, and while its
// decoration moves.
#include "support/app_fixture.h"
#include "support/screen_pictures.h"
#include "widgets/entrance_animation.h"
#include "widgets/floating_signs.h"
#include "widgets/scale_fade_effect.h"
#include "widgets/scrolling_list.h"

#include <QJsonArray>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

const QByteArray POOL = "/api/v1/pools/active-pool";

QJsonObject ranking_reply() {
    QJsonArray board;
    for (int rank = 1; rank <= 15; ++rank) {
        board.append(QJsonObject{{"rank", rank},
                                 {"user_id", 100 + rank},
                                 {"email", QStringLiteral("pl**%1@example.com").arg(rank)},
                                 {"games_played", 30 - rank},
                                 {"wins", 20 - rank},
                                 {"tournament_score", 60 - rank},
                                 {"prize_coins", 125.5},
                                 {"prize_pct", 12.5}});
    }
    return {{"success", true},
            {"pool", QJsonObject{{"name", "Demo Cup"}, {"status", "active"}, {"end_time", "2027-01-06T07:21:14Z"},
                                 {"prize_pool_total", 1500}}},
            {"leaderboard", board},
            {"my_rank", QJsonObject{{"rank", 40}}}};
}

// One app with one screen entering, its entrance and decoration driven by
// the test. Every request is held until the test answers it.
struct Phone {
    AppFixture app;
    QWidget *screen = nullptr;
    EntranceAnimation *entrance = nullptr;
    FloatingSigns *signs = nullptr;

    bool open(const QString &id, const QSize &size) {
        if (!app.ok()) {
            return false;
        }
        app.service.set_handler([](const FakeRequest &) { return FakeReply::held(); });
        app.sign_in(QJsonObject{{"id", 7}, {"real_balance", 20}, {"played_balance", 10}});
        // Never the active window, so that two phones look alike.
        app.window->setAttribute(Qt::WA_ShowWithoutActivating);
        app.window->resize(size);
        app.window->show();
        if (!QTest::qWaitForWindowExposed(app.window.get())) {
            return false;
        }
        screen = app.open(id);
        if (!screen) {
            return false;
        }
        for (auto *animation : screen->findChildren<EntranceAnimation *>(Qt::FindDirectChildrenOnly)) {
            if (animation->item() == screen) {
                entrance = animation;
            }
        }
        if (!entrance) {
            return false;
        }
        entrance->pause();
        signs = screen->findChild<FloatingSigns *>();
        if (signs) {
            signs->frame_timer()->stop();
        }
        return true;
    }

    // Moves the entrance (and the decoration, on its own ticks) to `ms`
    // and lets the window repaint what that asked for.
    QImage frame(int ms) {
        entrance->setCurrentTime(ms);
        if (signs) {
            signs->advance_to((ms / FloatingSigns::FRAME_MS) * FloatingSigns::FRAME_MS / 1000.0);
        }
        return shown();
    }

    QImage shown() {
        QCoreApplication::sendPostedEvents();
        return app.window->screen()->grabWindow(app.window->winId()).toImage();
    }

    ScaleFadeEffect *effect() const { return entrance->effect(); }

    void answer(const QByteArray &path, const QJsonObject &body) {
        const QList<FakeRequest> log = app.service.log();
        for (int i = 0; i < log.size(); ++i) {
            if (log[i].path() == path) {
                app.service.release(i, FakeReply::json(body));
            }
        }
    }

    bool shows_every_row() const {
        const auto *list = screen->findChild<ScrollingList *>();
        return list && list->pending() == 0 && !screen->findChildren<QWidget *>(QStringLiteral("leaderboard_row")).isEmpty();
    }
};

// The same frame as `phone` shows now, painted by `twin` through an effect
// made afresh with the same opacity and scale.
QImage painted_afresh(Phone &twin, const Phone &phone) {
    auto *afresh = new ScaleFadeEffect(twin.screen);
    afresh->set_opacity(phone.effect()->opacity());
    afresh->set_scale(phone.effect()->scale());
    twin.screen->setGraphicsEffect(afresh);
    return twin.shown();
}

QString size_name(const QSize &size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

}  // namespace

class TestEntranceFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void sizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small phone") << QSize(360, 640);
        QTest::newRow("common phone") << QSize(412, 915);
    }

    // The ranking screen enters while its request is out; the reply lands
    // after the third frame and its rows are shown before the fourth.
    void ranking_reply_lands_halfway_data() { sizes_data(); }
    void ranking_reply_lands_halfway() {
        QFETCH(QSize, size);
        Phone phone;
        Phone twin;
        QVERIFY(phone.open(QStringLiteral("screen/rankingPage"), size));
        QVERIFY(twin.open(QStringLiteral("screen/rankingPage"), size));
        QVERIFY(phone.app.service.wait_for_requests(1));
        QVERIFY(twin.app.service.wait_for_requests(1));
        int renders = 0;
        for (const int ms : {50, 100, 150, 200, 250, 300, 400}) {
            const QImage kept = phone.frame(ms);
            const int renders_now = phone.effect()->source_renders();
            QVERIFY2(kept == painted_afresh(twin, phone), qPrintable(QStringLiteral("frame at %1 ms").arg(ms)));
            if (ms == 100 || ms == 300) {
                keep_screen_picture(kept, QStringLiteral("entrance_ranking_%1_%2ms.png").arg(size_name(size)).arg(ms));
            }
            if (ms == 100) {
                QCOMPARE(renders_now, renders);  // nothing changed since the first frame
            }
            if (ms == 200) {
                QVERIFY(renders_now > renders);  // the rows came in
            }
            renders = renders_now;
            if (ms == 150) {
                phone.answer(POOL, ranking_reply());
                twin.answer(POOL, ranking_reply());
                QTRY_VERIFY_WITH_TIMEOUT(phone.shows_every_row() && twin.shows_every_row(), 20000);
            }
        }
    }

    // The home screen's floating signs move on while it enters: every frame
    // after one of their ticks shows them where they are.
    void decoration_moves_while_entering_data() { sizes_data(); }
    void decoration_moves_while_entering() {
        QFETCH(QSize, size);
        Phone phone;
        Phone twin;
        QVERIFY(phone.open(QStringLiteral("screen/homePage"), size));
        QVERIFY(twin.open(QStringLiteral("screen/homePage"), size));
        QVERIFY(phone.signs);
        QVERIFY(twin.signs);
        twin.signs->set_sprites(phone.signs->sprites());  // they are scattered at random
        for (int ms = 17; ms < 500; ms += 17) {
            twin.signs->advance_to((ms / FloatingSigns::FRAME_MS) * FloatingSigns::FRAME_MS / 1000.0);
            const QImage kept = phone.frame(ms);
            QVERIFY2(kept == painted_afresh(twin, phone), qPrintable(QStringLiteral("frame at %1 ms").arg(ms)));
            if (ms == 119) {
                keep_screen_picture(kept, QStringLiteral("entrance_home_%1_%2ms.png").arg(size_name(size)).arg(ms));
            }
        }
    }
};

QTEST_MAIN(TestEntranceFrames)
#include "test_entrance_frames.moc"
