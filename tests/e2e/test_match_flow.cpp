// Two match screens against a started reference service, in one process:
// a whole match through the room to five in a row, one played by polling
// with the room out of reach, and a quit, an accepted draw and a silent
// match that crashes, each settled as the service says and shown as such
// on both screens.
#include "match_phones.h"

#include "database.h"
#include "matches.h"

#include <QStandardPaths>
#include <QTest>

#include "support/fake_service.h"

using namespace devserver;
using namespace devserver::testing;
using match_phones::MatchPhones;
using match_phones::Phone;
using match_phones::WAIT_MS;
using Kind = MatchPopup::Kind;

namespace {

// The screen's own waits, shortened where a test would otherwise sit them
// out; the room and the record are the service's.
PlayPage::Options options() {
    PlayPage::Options o;
    o.room_delay_ms = 50;
    o.poll_ms = 100;
    o.win_return_ms = 300;
    return o;
}

// The same, with the room at an address where nothing listens.
PlayPage::Options without_room() {
    PlayPage::Options o = options();
    const quint16 nowhere = closed_port();
    o.room_url = [nowhere](const QString &name) {
        return QStringLiteral("ws://127.0.0.1:%1/tovi-sort-ball-puzzle/").arg(nowhere) + name;
    };
    return o;
}

QString status_of(ServiceFixture &service, qint64 match) {
    return service.service().database().scalar("SELECT status FROM matches WHERE id = ?", {match}).toString();
}

qint64 winner_of(ServiceFixture &service, qint64 match) {
    return service.service().database().scalar("SELECT winner_id FROM matches WHERE id = ?", {match}).toLongLong();
}

// Both screens go back to the stakes through their popups' buttons (the
// winner's by itself), and their sessions forget the match.
bool both_go_back(MatchPhones &m) {
    for (Phone *phone : {&m.x, &m.o}) {
        if (phone->popup() && !phone->endings()->returning()) {
            phone->popup()->button()->click();
        }
    }
    for (Phone *phone : {&m.x, &m.o}) {
        if (!QTest::qWaitFor([phone] { return phone->back_at_the_stakes(); }, WAIT_MS) ||
            phone->app.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong() != 0) {
            return false;
        }
    }
    return true;
}

double coins(qint64 cents) { return double(cents) / 100.0; }

}  // namespace

class TestMatchFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void five_in_a_row_through_the_room();
    void five_in_a_row_by_polling();
    void quit_through_the_menu();
    void draw_offered_and_accepted_data();
    void draw_offered_and_accepted();
    void silent_match_crashes();
};

void TestMatchFlow::five_in_a_row_through_the_room() {
    ServiceFixture service;
    MatchPhones m(service, QStringLiteral("room"));
    QVERIFY(m.open(options()));
    QTRY_VERIFY_WITH_TIMEOUT(m.x.page->room_open() && m.o.page->room_open(), WAIT_MS);
    // X across row 20 from column 20; O answers on row 21.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m.play(m.x, cell(20, 20 + i)));
        QVERIFY(m.play(m.o, cell(21, 20 + i)));
    }
    QVERIFY(m.play_last(m.x, cell(20, 24)));

    QTRY_COMPARE_WITH_TIMEOUT(m.x.shown(), std::optional(Kind::Win), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m.o.shown(), std::optional(Kind::Loss), WAIT_MS);
    QCOMPARE(status_of(service, m.match.id), QStringLiteral("completed"));
    QCOMPARE(winner_of(service, m.match.id), m.match.x_id);
    // The winner's record came back with the win: the pot less the fee.
    const qint64 pot = 2 * m.match.stake_cents;
    QCOMPARE(service.real_cents(m.match.x_id), pot - pot * 10 / 100);
    QTRY_COMPARE_WITH_TIMEOUT(m.x.app.session->user().real_balance, coins(service.real_cents(m.match.x_id)), WAIT_MS);
    // The winner goes back by itself; the loser with the button.
    QTRY_VERIFY_WITH_TIMEOUT(m.x.back_at_the_stakes(), WAIT_MS);
    QVERIFY(both_go_back(m));
    for (Phone *phone : {&m.x, &m.o}) {
        QCOMPARE(phone->app.session->user().played_balance, coins(service.played_cents(phone->user_id)));
        QCOMPARE(phone->app.session->user().real_balance, coins(service.real_cents(phone->user_id)));
    }
    QCOMPARE(service.ledger_problems(), QString());
}

void TestMatchFlow::five_in_a_row_by_polling() {
    ServiceFixture service;
    MatchPhones m(service, QStringLiteral("polling"));
    QVERIFY(m.open(without_room()));
    // The room cannot be reached: both screens poll, with the banner up.
    QTRY_VERIFY_WITH_TIMEOUT(m.x.page->polling_on() && m.o.page->polling_on(), WAIT_MS);
    // Every move goes through the offline queue and is taken by the service.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m.play(m.x, cell(10 + i, 10 + i)));
        QVERIFY(m.last_tap_queued);
        QVERIFY(m.play(m.o, cell(10 + i, 30)));
        QVERIFY(m.last_tap_queued);
    }
    QVERIFY(m.play_last(m.x, cell(14, 14)));
    QVERIFY(m.last_tap_queued);
    QTRY_VERIFY_WITH_TIMEOUT(m.x.page->transport().queued_offline_moves.isEmpty(), WAIT_MS);

    // The service found the five on its board; the polls bring the result.
    QTRY_COMPARE_WITH_TIMEOUT(m.x.shown(), std::optional(Kind::Win), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m.o.shown(), std::optional(Kind::Loss), WAIT_MS);
    QCOMPARE(winner_of(service, m.match.id), m.match.x_id);
    QVERIFY(both_go_back(m));
    QCOMPARE(m.x.app.session->user().real_balance, coins(service.real_cents(m.match.x_id)));
    QCOMPARE(service.ledger_problems(), QString());
}

void TestMatchFlow::quit_through_the_menu() {
    ServiceFixture service;
    MatchPhones m(service, QStringLiteral("quit"));
    QVERIFY(m.open(options()));
    QTRY_VERIFY_WITH_TIMEOUT(m.x.page->room_open() && m.o.page->room_open(), WAIT_MS);
    QVERIFY(m.play(m.x, cell(25, 25)));

    m.x.endings()->menu_button()->click();
    m.x.endings()->menu()->quit_entry()->click();
    QMessageBox *dialog = m.x.endings()->quit_dialog();
    QVERIFY(dialog);
    for (QAbstractButton *button : dialog->buttons()) {
        if (dialog->buttonRole(button) == QMessageBox::AcceptRole) {
            button->click();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(m.x.shown(), std::optional(Kind::Loss), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m.o.shown(), std::optional(Kind::Win), WAIT_MS);
    QCOMPARE(winner_of(service, m.match.id), m.match.o_id);
    const qint64 pot = 2 * m.match.stake_cents;
    QCOMPARE(service.real_cents(m.match.o_id), pot - pot * 10 / 100);
    QVERIFY(both_go_back(m));
    QCOMPARE(m.o.app.session->user().real_balance, coins(service.real_cents(m.match.o_id)));
    QCOMPARE(m.x.app.session->user().real_balance, 0.0);
    QCOMPARE(service.ledger_problems(), QString());
}

void TestMatchFlow::draw_offered_and_accepted_data() {
    QTest::addColumn<bool>("room");
    // The offer reaches the answer dialog from the room's message, or from a poll.
    QTest::newRow("through the room") << true;
    QTest::newRow("by polling") << false;
}

void TestMatchFlow::draw_offered_and_accepted() {
    QFETCH(bool, room);
    ServiceFixture service;
    MatchPhones m(service, QStringLiteral("draw"));
    QVERIFY(m.open(room ? options() : without_room()));
    if (room) {
        QTRY_VERIFY_WITH_TIMEOUT(m.x.page->room_open() && m.o.page->room_open(), WAIT_MS);
    }
    QVERIFY(m.play(m.x, cell(25, 25)));
    m.x.endings()->menu_button()->click();
    m.x.endings()->menu()->draw_entry()->click();
    QCOMPARE(m.x.status(), QStringLiteral("🤝 Draw offer sent, waiting for opponent response..."));
    QTRY_VERIFY_WITH_TIMEOUT(m.o.endings()->draw_dialog() && m.o.endings()->draw_dialog()->isVisible(), WAIT_MS);
    QVERIFY(!m.o.page->grid()->cells_enabled());
    for (QAbstractButton *button : m.o.endings()->draw_dialog()->buttons()) {
        if (m.o.endings()->draw_dialog()->buttonRole(button) == QMessageBox::AcceptRole) {
            button->click();
            break;
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(m.o.shown(), std::optional(Kind::Draw), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m.x.shown(), std::optional(Kind::Draw), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(status_of(service, m.match.id), QStringLiteral("completed"), WAIT_MS);
    QCOMPARE(winner_of(service, m.match.id), 0);
    // Each player has 95 % of the stake back.
    const qint64 back = m.match.stake_cents - m.match.stake_cents * 5 / 100;
    for (Phone *phone : {&m.x, &m.o}) {
        QCOMPARE(service.played_cents(phone->user_id), m.start_cents - m.match.stake_cents + back);
    }
    QVERIFY(both_go_back(m));
    for (Phone *phone : {&m.x, &m.o}) {
        QCOMPARE(phone->app.session->user().played_balance, coins(service.played_cents(phone->user_id)));
    }
    QCOMPARE(service.ledger_problems(), QString());
}

void TestMatchFlow::silent_match_crashes() {
    ServiceSettings settings;
    settings.match_inactivity_seconds = 5;
    ServiceFixture service(settings);
    MatchPhones m(service, QStringLiteral("crash"));
    QVERIFY(m.open(options()));
    QTRY_VERIFY_WITH_TIMEOUT(m.x.page->room_open() && m.o.page->room_open(), WAIT_MS);
    QVERIFY(m.play(m.x, cell(25, 25)));
    // Nobody moves for longer than the service allows.
    service.clock().advance_seconds(6);
    service.service().sweep();
    QTRY_COMPARE_WITH_TIMEOUT(m.x.shown(), std::optional(Kind::Crash), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(m.o.shown(), std::optional(Kind::Crash), WAIT_MS);
    QCOMPARE(status_of(service, m.match.id), QStringLiteral("crash"));
    // Both stakes are back in full.
    for (Phone *phone : {&m.x, &m.o}) {
        QCOMPARE(service.played_cents(phone->user_id), m.start_cents);
    }
    QVERIFY(both_go_back(m));
    for (Phone *phone : {&m.x, &m.o}) {
        QCOMPARE(phone->app.session->user().played_balance, coins(m.start_cents));
    }
    QCOMPARE(service.ledger_problems(), QString());
}

QTEST_MAIN(TestMatchFlow)
#include "test_match_flow.moc"
