// The endings on the match screen itself, against the scripted service:
// what a player taps and sees when an offer is declined, when the service
// reports a win, and when the player's own move makes five, through to the
// way back.
#include "core/global_session.h"
#include "screen/match_endings.h"
#include "screen/play_page.h"
#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/loopback_room.h"
#include "support/match_scene.h"
#include "widgets/match_grid.h"
#include "widgets/match_popup.h"
#include "widgets/screen_kit.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "core/service_request.h"

using namespace match_scene;

namespace {

constexpr int WAIT_MS = 15'000;

// The screen's waits, short enough for a test and still in their order.
PlayPage::Options quick() {
    PlayPage::Options o;
    o.load_backoff_ms = 30;
    o.room_delay_ms = 10;
    o.poll_ms = 40;
    o.pending_release_ms = 150;
    o.win_return_ms = 80;
    return o;
}

struct Match {
    // With `room` the match has a room, that one.
    explicit Match(Setup setup = Setup(), LoopbackRoom *room = nullptr) {
        f.service.set_handler(reports_acknowledged());
        f.window->resize(412, 915);
        f.window->show();
        setup.options = quick();
        if (room) {
            setup.room_name = QStringLiteral("room1");
            setup.options->room_url = [room](const QString &name) { return room->url(name).toString(); };
        }
        page = open_loaded(f, setup);
    }

    // From now on the service's record reads `reply`.
    void record_reads(const QJsonObject &reply) {
        f.service.clear_routes();
        f.service.route("GET", game_path(), FakeReply::json(reply));
    }
    // A request of the test's own, answered after what the screen sent
    // before it has arrived.
    void probe() {
        ServiceRequest request(*f.config, f.session.get(), nullptr);
        bool answered = false;
        request.get(QStringLiteral("/probe"), [&](const ServiceReply &) { answered = true; });
        QVERIFY(QTest::qWaitFor([&] { return answered; }, WAIT_MS));
    }
    QString status() const { return page->findChild<QLabel *>(QStringLiteral("status_label"))->text(); }
    int count(const char *action) const { return f.service.count("POST", game_path(action)); }
    MatchEndings *endings() const { return endings_of(page); }
    MatchPopup *popup() const { return page && endings() ? endings()->popup() : nullptr; }
    void tap(int index) {
        MatchGrid *grid = page->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cell_rect(index).center());
    }

    AppFixture f;
    QPointer<PlayPage> page;
};

}  // namespace

class TestPlayPageEndings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void declined_offer_gives_every_cell_back();
    void polled_win_is_shown_and_not_reported();
    void own_five_wins_and_goes_back_by_itself();
};

void TestPlayPageEndings::declined_offer_gives_every_cell_back() {
    Match m;
    QVERIFY(m.page);
    // A poll brings the opponent's offer.
    m.record_reads(record(OWN_ID, board(Setup().cells), QStringLiteral("active"), 0,
                          {{QStringLiteral("draw_offer_pending"), true}, {QStringLiteral("draw_offer_from"), OPPONENT_ID}}));
    QTRY_VERIFY_WITH_TIMEOUT(m.endings()->draw_dialog(), WAIT_MS);
    QMessageBox *dialog = m.endings()->draw_dialog();
    QVERIFY(!m.page->grid()->cells_enabled());
    QVERIFY(m.page->state().draw_received && m.page->state().markers.draw_dialog_shown);
    // The service forgets the offer once it is answered.
    m.record_reads(record(OWN_ID, board(Setup().cells)));
    button_captioned(dialog, QStringLiteral("❌ DECLINE (Keep Playing)"))->click();
    QVERIFY(m.page->grid()->cells_enabled());
    QVERIFY(!m.page->state().draw_received && !m.page->state().markers.draw_dialog_shown);
    QCOMPARE(m.status(), QStringLiteral("❌ You declined the draw - game continues"));
    QTRY_COMPARE_WITH_TIMEOUT(m.count("draw_offer_clear"), 1, WAIT_MS);
    // A taken cell takes the tap again, and the tap rules answer it.
    m.tap(1225);
    QCOMPARE(m.status(), QStringLiteral("❌ Cell already taken"));
    QVERIFY(!m.popup());
    QCOMPARE(m.count("draw"), 0);
}

void TestPlayPageEndings::polled_win_is_shown_and_not_reported() {
    Match m;
    QVERIFY(m.page);
    m.record_reads(record(0, board(Setup().cells), QStringLiteral("completed"), OWN_ID));
    QTRY_VERIFY_WITH_TIMEOUT(m.popup() && m.popup()->isVisible(), WAIT_MS);
    QCOMPARE(m.popup()->kind(), MatchPopup::Kind::Win);
    QCOMPARE(m.popup()->title_text(), QStringLiteral("YOU WON!"));
    QVERIFY(!m.page->grid()->cells_enabled());
    QVERIFY(!m.page->polling_on());
    m.probe();
    QCOMPARE(m.count("win"), 0);
    QCOMPARE(m.count("end"), 0);

    m.popup()->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m.f.requested_screens.contains(QStringLiteral("screen/beforePlayPage")), WAIT_MS);
    QCOMPARE(m.count("end"), 1);
    QCOMPARE(m.count("leave"), 1);
    QCOMPARE(m.count("win"), 0);
}

void TestPlayPageEndings::own_five_wins_and_goes_back_by_itself() {
    Setup setup;
    setup.cells = {{1220, 2}, {1221, 2}, {1222, 2}, {1223, 2}, {1270, 1}, {1271, 1}, {1272, 1}, {1273, 1}};
    LoopbackRoom room;
    QVERIFY(room.listen());
    Match m(setup, &room);
    QVERIFY(m.page);
    QTRY_VERIFY_WITH_TIMEOUT(m.page->room_open(), WAIT_MS);
    const QJsonObject paid{{QStringLiteral("id"), OWN_ID},
                           {QStringLiteral("email"), QStringLiteral("ana@tovi.ht")},
                           {QStringLiteral("played_balance"), 15.0},
                           {QStringLiteral("real_balance"), 10.0}};
    m.f.service.route("POST", game_path("win"),
                      FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("user"), paid}}));
    QSignalSpy returned(m.endings(), &MatchEndings::returned);
    m.tap(1224);
    QVERIFY(m.popup() && m.popup()->isVisible());
    QCOMPARE(m.popup()->kind(), MatchPopup::Kind::Win);
    QVERIFY(!m.page->grid()->cells_enabled());
    // Nobody presses the button: the way back starts by itself.
    QVERIFY(returned.wait(WAIT_MS));
    QCOMPARE(m.count("win"), 1);
    QCOMPARE(room.received_objects().last(),
             (QJsonObject{{QStringLiteral("type"), QStringLiteral("win")}, {QStringLiteral("winner_id"), OWN_ID}}));
    QCOMPARE(m.f.session->user().real_balance, 10.0);
    QCOMPARE(m.f.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong(), 0);
    QCOMPARE(m.f.session->get_session_meta(QStringLiteral("in_game")).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(m.f.requested_screens.contains(QStringLiteral("screen/beforePlayPage")), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!m.page, WAIT_MS);
    // The match was forgotten on the way: leaving the screen sent nothing more.
    m.probe();
    QCOMPARE(m.count("leave"), 1);
    QCOMPARE(m.count("end"), 1);
}

QTEST_MAIN(TestPlayPageEndings)
#include "test_play_page_endings.moc"
