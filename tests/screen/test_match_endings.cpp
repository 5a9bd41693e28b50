// The endings of a head-to-head match on a screen of their own (a stand-in
// for the match screen that records what the endings ask of it) against
// the scripted service: the menu, quitting, draw offers and their answer,
// the four popups, the reports and what the service says of them, and the
// way back.
#include "screen/match_endings.h"

#include "core/global_session.h"
#include "core/service_request.h"
#include "screen/screen_base.h"
#include "support/app_fixture.h"
#include "support/find_child.h"
#include "support/match_scene.h"
#include "widgets/match_menu.h"
#include "widgets/match_popup.h"
#include "widgets/screen_kit.h"

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// QtTest keeps each data column in a QVariant, so a type used with addColumn and QFETCH has to be
// known to the meta-type system. The macro belongs at global scope, ahead of the first use of the
// type in a data function.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(MatchPopup::Kind)
Q_DECLARE_METATYPE(std::optional<MatchPopup::Kind>)

namespace {

using match_scene::game_path;
using match_scene::GAME_ID;
using match_scene::OPPONENT_ID;
using match_scene::OWN_ID;
using match_scene::reports_acknowledged;

// An upper bound, not a delay: every wait that takes it ends as soon as its condition holds. The
// plain QTRY macros below keep Qt's own default limit instead.
constexpr int WAIT_MS = 10'000;

// What the screen looked like at the moment it asked for another screen. It lives in the Stage, so
// it can still be read once the screen is deleted. The defaults are the opposite of what a proper
// way back leaves (-1 against 0, true against false, "unset" against empty), so a value that was
// never recorded fails the comparison.
struct AtSwitch {
    QStringList screens;
    qint64 game_id = -1;
    bool ws_connected = true;
    QString board_text = QStringLiteral("unset");
    bool polling = true;
};

// The match screen as far as the endings see it: it keeps the state they
// read and write and notes every call they make.
class StandInScreen : public ScreenBase, public MatchEndingsHost {
public:
    // The own player is X and the opponent O unless a test swaps them. A draw report therefore
    // names the opponent as "player1_id" and the own player as "player2_id" by default. The turn
    // is left as MatchState sets it; tests that depend on it set it themselves.
    explicit StandInScreen(AppContext &context) : ScreenBase(context, screen_ids::MATCH) {
        state.game_id = GAME_ID;
        state.current_player_id = OWN_ID;
        state.opponent_id = OPPONENT_ID;
        state.my_symbol = QStringLiteral("X");
        state.opponent_symbol = QStringLiteral("O");
        transport.ws_connected = true;
        endings = new MatchEndings(context, *this, this);
        endings->create_menu_button();
    }
    // The endings hear of the leaving while state, transport and the overrides they call are still
    // there. After this body the members are destroyed, so the call cannot move to a base class or
    // to a later point.
    ~StandInScreen() override { endings->screen_leaving(); }

    MatchState &match_state() override { return state; }
    TransportState &transport_state() override { return transport; }
    QWidget *ending_parent() override { return this; }
    // A message sent without an open room is dropped and not noted, so an empty room_messages can
    // mean either that nothing was sent or that the room was closed. Tests without a room expect
    // the empty list.
    void send_room_message(const QJsonObject &message) override {
        if (room) {
            room_messages.append(message);
        }
    }
    bool room_open() const override { return room; }
    // Every call is counted, even one on a room already closed, so a test can tell a single close
    // from a repeated one.
    void close_room() override {
        ++room_closes;
        room = false;
    }
    void set_status(const QString &text) override { statuses.append(text); }
    void set_status(const QString &text, const QColor &) override { statuses.append(text); }
    // Switching the cells off clears the turn, but switching them on does not give it back.
    // Whoever disables the cells for a while has to remember the turn and restore it, which
    // draw_offer_declined checks.
    void set_cells_enabled(bool on) override {
        cells.append(on);
        // As the screen does: no cells, no own turn.
        if (!on) {
            state.is_my_turn = false;
        }
    }
    void stop_polling() override { polling = false; }
    void refresh_turn_display() override { ++turn_refreshes; }
    // The snapshot is taken before go_to, because that call starts the change that ends in this
    // screen's deletion. By then the endings must have forgotten the match, so the order of their
    // clean-up shows in the recorded values.
    void switch_screen(ScreenId id) override {
        // The screen goes with the switch: what it asked and how it stood
        // then are kept where the test can still read them.
        if (at_switch) {
            at_switch->screens.append(id.name());
            at_switch->game_id = state.game_id;
            at_switch->ws_connected = transport.ws_connected;
            at_switch->board_text = transport.last_known_board_state;
            at_switch->polling = polling;
        }
        go_to(id);
    }
    // The only place that turns polling back on after stop_polling. With the counter a test can
    // tell a sync that was resumed from one that was never stopped.
    void resume_sync() override {
        ++resumes;
        polling = true;
    }

    // Only the latest text counts here. A test that must find an earlier one, which a later status
    // may have replaced, searches statuses itself.
    QString status() const { return statuses.isEmpty() ? QString() : statuses.last(); }
    QStringList room_types() const {
        QStringList types;
        for (const QJsonObject &m : room_messages) {
            types.append(m.value(QStringLiteral("type")).toString());
        }
        return types;
    }

    MatchEndings *endings = nullptr;
    MatchState state;
    TransportState transport;
    bool room = true;
    bool polling = true;
    QList<QJsonObject> room_messages;
    QStringList statuses;
    // The history of the calls, not the state of the cells: {false, true} means switched off once
    // and then on again, and an empty list means nobody touched them.
    QList<bool> cells;
    int turn_refreshes = 0;
    int room_closes = 0;
    int resumes = 0;
    // Not owned; it points into the Stage. Null until the Stage has set it, in which case a switch
    // leaves no record.
    AtSwitch *at_switch = nullptr;
};

struct Stage {
    // The handler is in place before the screen exists, so no report can go out unanswered. The
    // start values differ from those the tests' replies bring (20 playable against 15, 1 real
    // against 10.5), and the board text is not empty, so a change or a clearing can be seen.
    Stage() {
        f.sign_in(QJsonObject{{QStringLiteral("id"), OWN_ID},
                              {QStringLiteral("username"), QStringLiteral("ana")},
                              {QStringLiteral("played_balance"), 20.0},
                              {QStringLiteral("real_balance"), 1.0}});
        // Every report is acknowledged unless a test routes it otherwise.
        f.service.set_handler(reports_acknowledged());
        f.window->resize(412, 915);
        f.window->show();
        screen = new StandInScreen(*f.context);
        screen->at_switch = &at_switch;
        screen->transport.last_known_board_state = QStringLiteral("[0,0,2]");
        f.session->present_screen(screen);
    }

    // Counts POST requests only; the read of the match record, a GET on the match's own path, does
    // not enter into it.
    int count(const char *action) const { return f.service.count("POST", game_path(action)); }
    // Gives the body of the first logged request to that path, whatever its method. An empty
    // object comes back both for an empty body and for no such request, so a comparison with {}
    // needs the request's count checked first.
    QJsonObject body_of(const char *action) const {
        for (const FakeRequest &r : f.service.log()) {
            if (r.path() == game_path(action)) {
                return r.json();
            }
        }
        return {};
    }
    // The actions posted so far, in the order of the log. The match's path and the slash after it
    // are cut off, so a POST to the match path followed by "/end" is listed as "end". This holds
    // for posts below the match's path, which are the ones the endings make here.
    QList<QByteArray> posted() const {
        QList<QByteArray> paths;
        for (const FakeRequest &r : f.service.log()) {
            if (r.method == "POST") {
                paths.append(r.path().mid(game_path().size() + 1));
            }
        }
        return paths;
    }
    // A request of the test's own, sent after whatever the endings sent and
    // waited for: what they sent before it has arrived by the time it has.
    void probe() {
        // Tests call this before they claim that something was not sent; without it a count of 0
        // could merely mean that the request was still on its way. Being a GET, the probe itself
        // never shows up in posted().
        ServiceRequest request(*f.config, f.session.get(), nullptr);
        bool done = false;
        request.get(QStringLiteral("/probe"), [&](const ServiceReply &) { done = true; });
        // The reply handler writes to a local variable, so the function has to wait for it here.
        // On a timeout QVERIFY records the failure but returns from this helper only; the calling
        // test runs on.
        QVERIFY(QTest::qWaitFor([&] { return done; }, WAIT_MS));
    }
    MatchPopup *popup() const { return screen ? screen->endings->popup() : nullptr; }
    // No popup, a hidden popup and a deleted screen all give nullopt. A test that expects nullopt
    // thus asks what the player sees, not whether the object still exists.
    std::optional<MatchPopup::Kind> shown() const {
        MatchPopup *p = popup();
        return p && p->isVisible() ? std::optional(p->kind()) : std::nullopt;
    }

    AppFixture f;
    AtSwitch at_switch;
    QPointer<StandInScreen> screen;
};

// The match record as the service would send it. A winner of 0 stands for nobody: with "completed"
// the tests take it as a draw, with "in_progress" or "crash" it carries no result.
QJsonObject record_reply(const QString &status, qint64 winner, qint64 turn = OWN_ID) {
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("game"),
                        QJsonObject{{QStringLiteral("player1_id"), OWN_ID},
                                    {QStringLiteral("player2_id"), OPPONENT_ID},
                                    {QStringLiteral("current_turn_user_id"), turn},
                                    {QStringLiteral("status"), status},
                                    {QStringLiteral("winner_id"), winner},
                                    {QStringLiteral("board_state"), QJsonArray()}}}};
}

}  // namespace

// QtTest runs the private slots and pairs a function with its rows by name: x_data fills the table
// for x. Renaming one without the other leaves the test without its columns, and QFETCH then
// fails.
class TestMatchEndings : public QObject {
    Q_OBJECT
private slots:
    // Sends the standard paths to Qt's test locations, so that a run does not read or overwrite
    // the user's own settings and data. It has to happen before the first Stage is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void menu_lists_its_entries_and_cancel_does_nothing();
    void offering_twice_sends_one_offer();
    void quit_asks_first_and_staying_sends_nothing();
    void quit_shows_the_loss_whatever_the_call_data();
    void quit_shows_the_loss_whatever_the_call();
    void draw_offer_accepted_data();
    void draw_offer_accepted();
    void draw_offer_declined_data();
    void draw_offer_declined();
    void win_ending_reports_and_takes_the_record_data();
    void win_ending_reports_and_takes_the_record();
    void endings_from_the_service_data();
    void endings_from_the_service();
    void popups_say_what_they_are_data();
    void popups_say_what_they_are();
    void refused_report_shows_the_service_result_data();
    void refused_report_shows_the_service_result();
    void way_back_waits_for_the_verdict();
    void way_back_ends_then_leaves_data();
    void way_back_ends_then_leaves();
    void leaving_with_a_match_sends_leave();
};

void TestMatchEndings::menu_lists_its_entries_and_cancel_does_nothing() {
    Stage s;
    // Positions are compared below, and they are settled only once the window has been shown and
    // laid out.
    QVERIFY(QTest::qWaitForWindowExposed(s.f.window.get()));
    MatchMenuButton *button = s.screen->endings->menu_button();
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("⋮"));
    // The lower right corner of the screen.
    const QRect corner = button->geometry();
    QVERIFY(corner.right() < s.screen->width() && corner.bottom() < s.screen->height());
    QVERIFY(corner.left() > s.screen->width() / 2 && corner.top() > s.screen->height() / 2);

    button->click();
    MatchMenu *menu = s.screen->endings->menu();
    QVERIFY(menu && menu->isVisible());
    QStringList captions;
    QList<QWidget *> column;
    // The order of this list is the order expected on the screen: the captions and the vertical
    // positions below are both read from it.
    for (QPushButton *entry : {menu->quit_entry(), menu->draw_entry(), menu->cancel_entry()}) {
        captions.append(screen_kit::caption_of(entry));
        column.append(entry);
    }
    QCOMPARE(captions, (QStringList{QStringLiteral("❌ Quit Game (You Lose)"), QStringLiteral("🤝 Offer Draw"),
                                    QStringLiteral("✖ Cancel")}));
    // One under the other in that order, the separator between the last two.
    QVERIFY(column[0]->y() < column[1]->y() && column[1]->y() < column[2]->y());
    auto *line = menu->findChild<QFrame *>(QStringLiteral("match_menu_separator"));
    QVERIFY(line && line->y() > column[1]->y() && line->y() < column[2]->y());
    // Above and to the left of the button.
    const QRect panel = menu->panel()->geometry();
    // Each geometry is relative to the widget's own parent, so the comparison relies on the menu
    // lying over the screen from its top left corner.
    QVERIFY(panel.bottom() <= corner.top() && panel.right() <= corner.left());

    menu->cancel_entry()->click();
    // The menu may go only when the event loop runs, for instance by a deferred delete, so its end
    // is waited for and not checked straight after the click.
    QTRY_VERIFY(!s.screen->endings->menu());
    s.probe();
    QVERIFY(s.screen->statuses.isEmpty() && s.screen->room_messages.isEmpty() && s.screen->cells.isEmpty());
    QCOMPARE(s.posted(), QList<QByteArray>());
}

void TestMatchEndings::offering_twice_sends_one_offer() {
    Stage s;
    s.screen->endings->open_menu();
    s.screen->endings->menu()->draw_entry()->click();
    QCOMPARE(s.screen->status(), QStringLiteral("🤝 Draw offer sent, waiting for opponent response..."));
    // No event loop has run since the click, so the flag has to be set with the offer itself and
    // not with the service's answer. Otherwise a quick second offer would slip through before the
    // answer came.
    QVERIFY(s.screen->state.draw_offered);
    QTRY_COMPARE_WITH_TIMEOUT(s.count("draw_offer"), 1, WAIT_MS);
    QCOMPARE(s.body_of("draw_offer"), (QJsonObject{{QStringLiteral("from_user_id"), OWN_ID}}));
    // The offer goes two ways, to the service as a request and to the opponent through the room,
    // and both name the sender. Exactly one room message is expected.
    QCOMPARE(s.screen->room_messages,
             (QList<QJsonObject>{{{QStringLiteral("type"), QStringLiteral("draw_offer")},
                                  {QStringLiteral("from_user_id"), OWN_ID}}}));

    // The first menu has to be gone before it is opened again, or the second click could land on
    // an entry of the old one.
    QTRY_VERIFY(!s.screen->endings->menu());
    s.screen->endings->open_menu();
    s.screen->endings->menu()->draw_entry()->click();
    QCOMPARE(s.screen->status(), QStringLiteral("⏳ Draw already offered, waiting for response..."));
    // The repeated offer changes the status text alone. The room list is filled at once and can be
    // checked here; the service's count needs the probe first.
    QCOMPARE(s.screen->room_messages.size(), 1);
    s.probe();
    QCOMPARE(s.count("draw_offer"), 1);
    // Waiting for the opponent's answer does not block the board: the cells were neither switched
    // off nor on.
    QVERIFY(s.screen->cells.isEmpty());
}

void TestMatchEndings::quit_asks_first_and_staying_sends_nothing() {
    Stage s;
    s.screen->endings->open_menu();
    s.screen->endings->menu()->quit_entry()->click();
    // The click has returned while the dialog is still open, so the question must be put without a
    // nested event loop. A blocking exec() would keep the test inside click().
    QMessageBox *dialog = s.screen->endings->quit_dialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->text(), QStringLiteral("⚠️ WARNING ⚠️\n\nIf you quit, you will LOSE the game\nand ALL your coins!\n\n"
                                            "Your opponent will WIN and take all coins.\n\nAre you sure you want to quit?"));
    QVERIFY(button_captioned(dialog, QStringLiteral("❌ Yes, Quit (I Lose)")));
    QPushButton *stay = button_captioned(dialog, QStringLiteral("✅ No, Continue Playing"));
    QVERIFY(stay);
    // Drawn inside the screen, not as a window of its own.
    QVERIFY(!dialog->isWindow());
    stay->click();
    QTRY_VERIFY(!s.screen->endings->quit_dialog());
    s.probe();
    QCOMPARE(s.posted(), QList<QByteArray>());
    // Staying leaves no trace: no message, no change to the cells, no popup. Disabling the board
    // as early as the question would already fail here.
    QVERIFY(s.screen->room_messages.isEmpty() && s.screen->cells.isEmpty() && !s.popup());
    QVERIFY(s.screen->polling);
}

// The rows vary how the quit call ends and whether a room is open. The expected outcome is the
// loss in all of them, since the player has already confirmed the quit; only the room message
// depends on the room.
void TestMatchEndings::quit_shows_the_loss_whatever_the_call_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("room");
    QTest::newRow("accepted, room open") << FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}) << true;
    QTest::newRow("accepted, no room") << FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}) << false;
    QTest::newRow("server error") << FakeReply::text("oops", 500) << true;
    QTest::newRow("refused") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 409) << true;
    FakeReply dropped;
    // The connection is closed without any answer, so the caller sees a failed request and not an
    // error status such as 409 or 500.
    dropped.close_without_reply = true;
    QTest::newRow("no answer") << dropped << true;
}

void TestMatchEndings::quit_shows_the_loss_whatever_the_call() {
    QFETCH(FakeReply, reply);
    QFETCH(bool, room);
    Stage s;
    s.screen->room = room;
    s.f.service.route("POST", game_path("quit"), reply);
    // The record a refusal has read shows the match still running: the
    // quit stands for this player all the same.
    s.f.service.route("GET", game_path(), FakeReply::json(record_reply(QStringLiteral("in_progress"), 0)));
    s.screen->endings->ask_quit();
    button_captioned(s.screen->endings->quit_dialog(), QStringLiteral("❌ Yes, Quit (I Lose)"))->click();

    // These checks run before the event loop does: status, cells, polling and the room message
    // change with the confirmation itself, not with the service's answer.
    QCOMPARE(s.screen->status(), QStringLiteral("❌ You quit - Opponent wins!"));
    QCOMPARE(s.screen->cells, QList<bool>{false});
    QVERIFY(!s.screen->polling);
    const QJsonObject quit_message{{QStringLiteral("type"), QStringLiteral("quit")},
                                   {QStringLiteral("user_id"), OWN_ID},
                                   {QStringLiteral("with_draw_offer"), false}};
    QCOMPARE(s.screen->room_messages, room ? QList<QJsonObject>{quit_message} : QList<QJsonObject>());
    // The loss comes with the call's completion, not before.
    QVERIFY(!s.popup());
    QTRY_COMPARE_WITH_TIMEOUT(s.shown(), std::optional(MatchPopup::Kind::Loss), WAIT_MS);
    // The quit report names both sides, so the service is told the winner along with the one who
    // left.
    QCOMPARE(s.body_of("quit"), (QJsonObject{{QStringLiteral("quitter_id"), OWN_ID},
                                             {QStringLiteral("winner_id"), OPPONENT_ID}}));
    // The loss can appear before the matter is settled, as a refusal is followed by a read of the
    // record. The popup is therefore compared again afterwards, to see that an "in_progress"
    // record did not take it away.
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen->endings->awaiting_verdict(), WAIT_MS);
    QCOMPARE(s.shown(), std::optional(MatchPopup::Kind::Loss));
    // A refused win or draw with the match still running resumes the sync; a refused quit must
    // not.
    QCOMPARE(s.screen->resumes, 0);
}

void TestMatchEndings::draw_offer_accepted_data() {
    QTest::addColumn<QString>("own_symbol");
    QTest::addColumn<qint64>("player1");
    QTest::addColumn<qint64>("player2");
    // "player1_id" is the O player's, "player2_id" the X player's.
    QTest::newRow("own X") << QStringLiteral("X") << OPPONENT_ID << OWN_ID;
    QTest::newRow("own O") << QStringLiteral("O") << OWN_ID << OPPONENT_ID;
}

void TestMatchEndings::draw_offer_accepted() {
    QFETCH(QString, own_symbol);
    QFETCH(qint64, player1);
    QFETCH(qint64, player2);
    Stage s;
    // Both symbols are swapped together. The ids in the draw report follow from them: with O as
    // the own symbol, "player1_id" is the own id and "player2_id" the opponent's.
    s.screen->state.my_symbol = own_symbol;
    s.screen->state.opponent_symbol = own_symbol == QLatin1String("X") ? QStringLiteral("O") : QStringLiteral("X");
    // The marks of an offer that has come in are set by hand, because the test opens the dialog
    // directly and no offer arrives from the service.
    s.screen->state.draw_received = true;
    s.screen->state.markers.draw_dialog_shown = true;
    s.screen->endings->open_draw_dialog();
    QMessageBox *dialog = s.screen->endings->draw_dialog();
    QVERIFY(dialog && dialog->isVisible() && !dialog->isWindow());
    QCOMPARE(s.screen->status(), QStringLiteral("🤝 Opponent offered a draw!"));
    QCOMPARE(s.screen->cells, QList<bool>{false});
    QCOMPARE(dialog->text(),
             QStringLiteral("🤝 DRAW OFFER FROM OPPONENT\n\nYour opponent wants to end the game in a draw.\n\n"
                            "If you ACCEPT:\n• Both players lose 5% of bet\n• Both get 95% coins back\n\n"
                            "If you DECLINE:\n• Game continues\n• Play to win or lose\n\nWhat do you want to do?"));

    button_captioned(dialog, QStringLiteral("✅ ACCEPT DRAW"))->click();
    // The text is looked for in the whole history, since the ending that follows at once may
    // already have set another status.
    QVERIFY(s.screen->statuses.contains(QStringLiteral("✅ You accepted the draw")));
    QCOMPARE(s.screen->room_types(), QStringList{QStringLiteral("draw_accepted")});
    // Unlike the loss after a quit, the draw popup is up as soon as the click returns, before the
    // service has heard of the draw.
    QCOMPARE(s.shown(), std::optional(MatchPopup::Kind::Draw));
    QVERIFY(!s.screen->polling && s.screen->state.markers.game_over_shown);
    QTRY_COMPARE_WITH_TIMEOUT(s.count("draw"), 1, WAIT_MS);
    // Accepting sends two reports, the draw and the clearing of the offer; their order is left
    // open. The count has to reach 1 before the body is compared, because body_of also gives {}
    // for a request that never came.
    QTRY_COMPARE_WITH_TIMEOUT(s.count("draw_offer_clear"), 1, WAIT_MS);
    QCOMPARE(s.body_of("draw_offer_clear"), QJsonObject{});
    QCOMPARE(s.body_of("draw"), (QJsonObject{{QStringLiteral("player1_id"), player1},
                                             {QStringLiteral("player2_id"), player2}}));
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen->endings->awaiting_verdict(), WAIT_MS);
    QCOMPARE(s.shown(), std::optional(MatchPopup::Kind::Draw));
}

// Closing the dialog has to count as declining, so Escape has a row beside the button. The turn
// varies because the dialog must give back whatever stood before it, not simply make it the
// player's turn.
void TestMatchEndings::draw_offer_declined_data() {
    QTest::addColumn<bool>("by_escape");
    QTest::addColumn<bool>("own_turn");
    QTest::newRow("decline button, own turn") << false << true;
    QTest::newRow("decline button, opponent's turn") << false << false;
    QTest::newRow("dialog closed, own turn") << true << true;
}

void TestMatchEndings::draw_offer_declined() {
    QFETCH(bool, by_escape);
    QFETCH(bool, own_turn);
    Stage s;
    s.screen->state.is_my_turn = own_turn;
    s.screen->state.draw_received = true;
    s.screen->state.markers.draw_dialog_shown = true;
    s.screen->endings->open_draw_dialog();
    QMessageBox *dialog = s.screen->endings->draw_dialog();
    QVERIFY(dialog);
    if (by_escape) {
        QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
        button_captioned(dialog, QStringLiteral("❌ DECLINE (Keep Playing)"))->click();
    }
    QTRY_VERIFY(!s.screen->endings->draw_dialog());
    // Every cell takes taps again, after the dialog had taken them all.
    QCOMPARE(s.screen->cells, (QList<bool>{false, true}));
    QCOMPARE(s.screen->room_types(), QStringList{QStringLiteral("draw_declined")});
    QVERIFY(!s.screen->state.draw_received && !s.screen->state.markers.draw_dialog_shown);
    QCOMPARE(s.screen->status(), QStringLiteral("❌ You declined the draw - game continues"));
    QCOMPARE(s.screen->turn_refreshes, 2);
    // The turn the dialog took with the cells comes back with them.
    QCOMPARE(s.screen->state.is_my_turn, own_turn);
    // A declined offer is cleared at the service too. The probe that follows gives a wrongly sent
    // draw report time to arrive before its count is compared with 0.
    QTRY_COMPARE_WITH_TIMEOUT(s.count("draw_offer_clear"), 1, WAIT_MS);
    s.probe();
    QCOMPARE(s.count("draw"), 0);
    QVERIFY(!s.popup() && s.screen->polling && !s.screen->state.markers.game_over_shown);
}

// With "user" in the reply the real balance goes from 1.0 to 10.5; without it the balance stays at
// 1.0. The polling row has no room, so the report to the service has to do without a room message.
void TestMatchEndings::win_ending_reports_and_takes_the_record_data() {
    QTest::addColumn<bool>("room");
    QTest::addColumn<QJsonObject>("reply");
    const QJsonObject user{{QStringLiteral("id"), OWN_ID},
                           {QStringLiteral("username"), QStringLiteral("ana")},
                           {QStringLiteral("played_balance"), 20.0},
                           {QStringLiteral("real_balance"), 10.5}};
    QTest::newRow("room open, new record") << true
                                           << QJsonObject{{QStringLiteral("success"), true},
                                                          {QStringLiteral("user"), user}};
    QTest::newRow("polling, new record") << false
                                         << QJsonObject{{QStringLiteral("success"), true},
                                                        {QStringLiteral("user"), user}};
    // Without "user" the stored record stays as it was.
    QTest::newRow("reply without user") << true << QJsonObject{{QStringLiteral("success"), true}};
}

void TestMatchEndings::win_ending_reports_and_takes_the_record() {
    QFETCH(bool, room);
    QFETCH(QJsonObject, reply);
    Stage s;
    s.screen->room = room;
    s.f.service.route("POST", game_path("win"), FakeReply::json(reply));
    // Read before the win is reported, for the row whose reply carries no user and must leave this
    // value alone.
    const double real_before = s.f.session->user().real_balance;
    s.screen->endings->start_win_ending();
    QCOMPARE(s.shown(), std::optional(MatchPopup::Kind::Win));
    // Popup, marker, polling and cells are checked before the event loop runs, so the win is shown
    // at once and the report follows behind it.
    QVERIFY(!s.screen->polling && s.screen->state.markers.game_over_shown);
    QCOMPARE(s.screen->cells, QList<bool>{false});
    const QJsonObject win_message{{QStringLiteral("type"), QStringLiteral("win")},
                                  {QStringLiteral("winner_id"), OWN_ID}};
    QCOMPARE(s.screen->room_messages, room ? QList<QJsonObject>{win_message} : QList<QJsonObject>());
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen->endings->awaiting_verdict(), WAIT_MS);
    QCOMPARE(s.body_of("win"), (QJsonObject{{QStringLiteral("winner_id"), OWN_ID}}));
    const QJsonValue user = reply.value(QStringLiteral("user"));
    QCOMPARE(s.f.session->user().real_balance,
             user.isObject() ? user.toObject().value(QStringLiteral("real_balance")).toDouble() : real_before);
    QCOMPARE(s.shown(), std::optional(MatchPopup::Kind::Win));
    // Acknowledging the win does not end the match at the service. The end call belongs to the way
    // back, which has not been asked for here.
    QCOMPARE(s.count("end"), 0);
}

void TestMatchEndings::endings_from_the_service_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("winner");
    QTest::addColumn<MatchPopup::Kind>("kind");
    QTest::addColumn<QStringList>("reports");
    // A win the service found is shown and not reported again; a draw is.
    QTest::newRow("own win") << QStringLiteral("completed") << OWN_ID << MatchPopup::Kind::Win << QStringList();
    QTest::newRow("opponent's win") << QStringLiteral("completed") << OPPONENT_ID << MatchPopup::Kind::Loss
                                    << QStringList();
    QTest::newRow("draw") << QStringLiteral("completed") << qint64(0) << MatchPopup::Kind::Draw
                          << QStringList{QStringLiteral("draw")};
    QTest::newRow("crash") << QStringLiteral("crash") << qint64(0) << MatchPopup::Kind::Crash << QStringList();
}

void TestMatchEndings::endings_from_the_service() {
    QFETCH(QString, status);
    QFETCH(qint64, winner);
    QFETCH(MatchPopup::Kind, kind);
    QFETCH(QStringList, reports);
    Stage s;
    // A crash has an entry point of its own; the winner column is not used for that row. The
    // others hand the polled winner's id over, with 0 for a draw.
    if (status == QLatin1String("crash")) {
        s.screen->endings->show_crash_ending();
    } else {
        s.screen->endings->end_from_poll(winner);
    }
    QCOMPARE(s.shown(), std::optional(kind));
    QVERIFY(s.screen->state.markers.game_over_shown);
    // Nothing is pending even for the draw, although that row does send a report: a result that
    // came from the service needs no confirmation from it.
    QVERIFY(!s.screen->endings->awaiting_verdict());
    // A second word of the same ending puts up nothing new.
    MatchPopup *first = s.popup();
    // Both later calls name a different ending, the opponent's win and a crash, and neither may
    // replace the first one. The same pointer afterwards shows that the popup was not rebuilt
    // either.
    s.screen->endings->end_from_poll(OPPONENT_ID);
    s.screen->endings->show_crash_ending();
    QCOMPARE(s.popup(), first);
    s.probe();
    QStringList posted;
    for (const QByteArray &path : s.posted()) {
        posted.append(QString::fromLatin1(path));
    }
    QCOMPARE(posted, reports);
    if (kind == MatchPopup::Kind::Draw) {
        QCOMPARE(s.body_of("draw"), (QJsonObject{{QStringLiteral("player1_id"), OPPONENT_ID},
                                                 {QStringLiteral("player2_id"), OWN_ID}}));
    }
    // An ending learned from the service is not passed on to the room, not even the draw that is
    // reported.
    QVERIFY(s.screen->room_messages.isEmpty());
}

// The lines are listed from top to bottom as the player reads them. Only the crash has a fourth
// line and a look of its own.
void TestMatchEndings::popups_say_what_they_are_data() {
    QTest::addColumn<MatchPopup::Kind>("kind");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("crash_look");
    QTest::newRow("win") << MatchPopup::Kind::Win
                         << QStringList{QStringLiteral("🏆"), QStringLiteral("YOU WON!"),
                                        QStringLiteral("Congratulations! Victory is yours!")}
                         << QStringLiteral("Play Again") << false;
    QTest::newRow("loss") << MatchPopup::Kind::Loss
                          << QStringList{QStringLiteral("💔"), QStringLiteral("YOU LOST"),
                                         QStringLiteral("You lost this game. Better luck next time!")}
                          << QStringLiteral("OK") << false;
    QTest::newRow("draw") << MatchPopup::Kind::Draw
                          << QStringList{QStringLiteral("🤝"), QStringLiteral("DRAW"),
                                         QStringLiteral("Both players lose 5%\n95% returned")}
                          << QStringLiteral("Continue") << false;
    QTest::newRow("crash") << MatchPopup::Kind::Crash
                           << QStringList{QStringLiteral("⚡"), QStringLiteral("GAME CRASHED"),
                                          QStringLiteral("No moves for 5 minutes.\nYour balance has been returned."),
                                          QStringLiteral("✅ Balance restored!")}
                           << QStringLiteral("Back to Menu") << true;
}

void TestMatchEndings::popups_say_what_they_are() {
    QFETCH(MatchPopup::Kind, kind);
    QFETCH(QStringList, lines);
    QFETCH(QString, button);
    QFETCH(bool, crash_look);
    Stage s;
    QVERIFY(QTest::qWaitForWindowExposed(s.f.window.get()));
    if (kind == MatchPopup::Kind::Crash) {
        s.screen->endings->show_crash_ending();
    } else if (kind == MatchPopup::Kind::Draw) {
        s.screen->endings->end_from_poll(0);
    } else {
        s.screen->endings->end_from_poll(kind == MatchPopup::Kind::Win ? OWN_ID : OPPONENT_ID);
    }
    MatchPopup *popup = s.popup();
    QVERIFY(popup && popup->isVisible());
    QStringList shown;
    QList<int> tops;
    // The children come in Qt's child order, and both their texts and their heights are noted.
    // Texts in the expected order with rising heights prove the layout; hidden labels are left
    // out, as the player does not see them.
    for (QLabel *label : popup->panel()->findChildren<QLabel *>()) {
        if (label->isVisible()) {
            shown.append(label->text());
            tops.append(label->y());
        }
    }
    QCOMPARE(shown, lines);
    // Top to bottom in that order, the button under them all.
    QVERIFY(std::is_sorted(tops.begin(), tops.end()));
    QCOMPARE(screen_kit::caption_of(popup->button()), button);
    QVERIFY(popup->button()->y() > tops.last());

    // The whole screen dimmed, the panel in its middle, over the menu button.
    QCOMPARE(popup->geometry(), s.screen->rect());
    // Centres are rounded to whole pixels, so an offset of up to 2 in all, across and down
    // together, still counts as the middle.
    QVERIFY((popup->panel()->geometry().center() - s.screen->rect().center()).manhattanLength() <= 2);
    const QImage picture = s.f.window->grab().toImage();
    // A point 6 pixels in from the panel's left edge at half its height, translated to window
    // coordinates because the picture is taken of the whole window. The two scales agree at a
    // device pixel ratio of 1.
    const QPoint inside = popup->panel()->mapTo(s.f.window.get(), QPoint(6, popup->panel()->height() / 2));
    const QColor fill = picture.pixelColor(inside);
    const QColor expected = crash_look ? MatchPopup::CRASH_FILL : MatchPopup::PANEL_FILL;
    // Each colour channel may be off by at most 7, so the check looks for the right fill without
    // asking for an exact match.
    QVERIFY2(qAbs(fill.red() - expected.red()) < 8 && qAbs(fill.green() - expected.green()) < 8 &&
                 qAbs(fill.blue() - expected.blue()) < 8,
             qPrintable(fill.name()));
    QLabel *title = popup->findChild<QLabel *>(QStringLiteral("match_popup_title"));
    // Tests both directions: the crash title must have the crash colour, and the other three
    // titles must not.
    QCOMPARE(title->palette().color(QPalette::WindowText) == MatchPopup::CRASH_TITLE, crash_look);
    // The dim takes taps: the menu button under it stays shut.
    QTest::mouseClick(popup, Qt::LeftButton, {}, s.screen->endings->menu_button()->geometry().center());
    QVERIFY(!s.screen->endings->menu());
}

// Each row pairs the answer to a report with the record that is read after it. The record decides:
// a finished match shows its own result, a running one takes the popup away and resumes. Only the
// two "in_progress" rows resume.
void TestMatchEndings::refused_report_shows_the_service_result_data() {
    QTest::addColumn<QString>("ending");  // what this player brought about
    QTest::addColumn<FakeReply>("report");
    QTest::addColumn<FakeReply>("record");
    QTest::addColumn<std::optional<MatchPopup::Kind>>("shown");
    QTest::addColumn<bool>("resumed");
    const FakeReply refused = FakeReply::json(
        QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("no five")}}, 409);
    const auto record = [](const char *status, qint64 winner) {
        return FakeReply::json(record_reply(QString::fromLatin1(status), winner));
    };
    using K = MatchPopup::Kind;
    QTest::newRow("win, the opponent won") << QStringLiteral("win") << refused << record("completed", OPPONENT_ID)
                                           << std::optional(K::Loss) << false;
    QTest::newRow("win, a draw") << QStringLiteral("win") << refused << record("completed", 0) << std::optional(K::Draw) << false;
    QTest::newRow("win, crashed") << QStringLiteral("win") << refused << record("crash", 0) << std::optional(K::Crash) << false;
    QTest::newRow("win, still running") << QStringLiteral("win") << refused << record("in_progress", 0)
                                        << std::optional<K>() << true;
    QTest::newRow("win, it was ours after all") << QStringLiteral("win") << refused << record("completed", OWN_ID)
                                                << std::optional(K::Win) << false;
    // With no record to go by there is nothing to set against the player's own ending, so the win
    // stays on screen.
    QTest::newRow("win, no record") << QStringLiteral("win") << refused << FakeReply::text("", 404) << std::optional(K::Win)
                                    << false;
    FakeReply dropped;
    dropped.close_without_reply = true;
    // A report without an answer leads to the record just as a refusal does. The service may have
    // settled the match the other way, here for the opponent.
    QTest::newRow("win unanswered, the opponent won") << QStringLiteral("win") << dropped << record("completed", OPPONENT_ID)
                                                      << std::optional(K::Loss) << false;
    QTest::newRow("draw, the opponent won") << QStringLiteral("draw") << refused << record("completed", OPPONENT_ID)
                                            << std::optional(K::Loss) << false;
    QTest::newRow("draw, still running") << QStringLiteral("draw") << refused << record("in_progress", 0) << std::optional<K>()
                                         << true;
    // A crash on the record does replace the loss after a quit, while a record still "in_progress"
    // does not, as quit_shows_the_loss_whatever_the_call checks.
    QTest::newRow("quit, crashed first") << QStringLiteral("quit") << refused << record("crash", 0) << std::optional(K::Crash)
                                         << false;
}

void TestMatchEndings::refused_report_shows_the_service_result() {
    QFETCH(QString, ending);
    QFETCH(FakeReply, report);
    QFETCH(FakeReply, record);
    QFETCH(std::optional<MatchPopup::Kind>, shown);
    QFETCH(bool, resumed);
    Stage s;
    // The name of the ending is also the last part of the report's path. The bytes behind
    // constData live until the end of this statement, so the pointer must not be kept beyond the
    // call.
    s.f.service.route("POST", game_path(ending.toLatin1().constData()), report);
    s.f.service.route("GET", game_path(), record);
    if (ending == QLatin1String("win")) {
        s.screen->endings->start_win_ending();
    } else if (ending == QLatin1String("draw")) {
        s.screen->endings->open_draw_dialog();
        button_captioned(s.screen->endings->draw_dialog(), QStringLiteral("✅ ACCEPT DRAW"))->click();
    } else {
        s.screen->endings->ask_quit();
        button_captioned(s.screen->endings->quit_dialog(), QStringLiteral("❌ Yes, Quit (I Lose)"))->click();
    }
    // The spy may come after the click because the verdict depends on network replies, which
    // arrive only when the event loop runs, and that first happens in wait(). Anything above that
    // ran the loop could let the signal pass unseen.
    QSignalSpy settled(s.screen->endings, &MatchEndings::verdict_settled);
    QVERIFY(settled.wait(WAIT_MS));
    QCOMPARE(s.shown(), shown);
    QCOMPARE(s.screen->resumes, resumed ? 1 : 0);
    // The marker has to be withdrawn when the match goes on. Left set, it would keep the real
    // ending from being shown later.
    QCOMPARE(s.screen->state.markers.game_over_shown, !resumed);
    if (resumed) {
        // The match goes on: every cell takes taps and the screen syncs again.
        QCOMPARE(s.screen->cells.last(), true);
        QVERIFY(s.screen->polling);
        QCOMPARE(s.screen->status(), QStringLiteral("⚠ Not confirmed by the server - game continues"));
        // The automatic return that follows a win has nothing to do now.
        s.screen->endings->return_to_menu();
        s.probe();
        QCOMPARE(s.count("end"), 0);
    }
}

// While the win is unconfirmed, a request to go back is remembered and not carried out, since the
// verdict may still put the player back into the match. Once the answer is there the return starts
// by itself.
void TestMatchEndings::way_back_waits_for_the_verdict() {
    Stage s;
    s.f.service.route("POST", game_path("win"), FakeReply::held());
    s.screen->endings->start_win_ending();
    QVERIFY(s.f.service.wait_for_requests(1, WAIT_MS));
    // The automatic return comes while the service has not answered.
    s.screen->endings->return_to_menu();
    // A second request for the same return, this time from the player. Together with the automatic
    // one it must still lead to a single end and a single leave.
    s.screen->endings->popup()->button()->click();
    // The probe gets its answer while the win report is still held, so the end call is missing
    // because the endings wait and not because the service is blocked.
    s.probe();
    QCOMPARE(s.count("end"), 0);
    QVERIFY(!s.screen->endings->returning());
    s.f.service.release(0, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    // Nothing asks for the return after the release, so reaching this screen shows that the
    // earlier request was kept.
    QTRY_VERIFY_WITH_TIMEOUT(s.f.requested_screens.contains(QStringLiteral("screen/beforePlayPage")), WAIT_MS);
    QCOMPARE(s.count("end"), 1);
    QCOMPARE(s.count("leave"), 1);
}

// Whatever the end and leave calls come to, the player gets back to the menu. The rows differ only
// in the replies and in the playable balance left in the session: 15 when the profile gives a
// proper number, otherwise the 20 from signing in.
void TestMatchEndings::way_back_ends_then_leaves_data() {
    QTest::addColumn<FakeReply>("end");
    QTest::addColumn<FakeReply>("leave");
    QTest::addColumn<FakeReply>("profile");
    QTest::addColumn<double>("played_after");
    const FakeReply fine = FakeReply::json(QJsonObject{{QStringLiteral("success"), true}});
    const FakeReply balances = FakeReply::json(QJsonObject{
        {QStringLiteral("success"), true},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("played_balance"), 15.0}, {QStringLiteral("real_balance"), 1.0}}}});
    FakeReply dropped;
    dropped.close_without_reply = true;
    // The balances the service reports on the way back reach the session;
    // without them the session keeps its own (20 playable).
    QTest::newRow("all acknowledged") << fine << fine << balances << 15.0;
    QTest::newRow("end fails") << FakeReply::text("", 500) << fine << balances << 15.0;
    QTest::newRow("leave unanswered") << fine << dropped << balances << 15.0;
    QTest::newRow("everything fails") << dropped << FakeReply::text("", 503) << FakeReply::text("", 500) << 20.0;
    // A balance the reply does not really carry leaves the session's.
    QTest::newRow("playable balance that is no number")
        << fine << fine
        << FakeReply::json(QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("played_balance"), QStringLiteral("lots")},
                                                                            {QStringLiteral("real_balance"), 1.0}}}})
        << 20.0;
}

void TestMatchEndings::way_back_ends_then_leaves() {
    QFETCH(FakeReply, end);
    QFETCH(FakeReply, leave);
    QFETCH(FakeReply, profile);
    QFETCH(double, played_after);
    Stage s;
    s.f.service.route("GET", "/api/v1/users/profile", profile);
    // Both values are set beforehand so that their clearing shows; without this the checks for 0
    // and false would pass on a session that never held them.
    s.f.session->set_session_meta(QStringLiteral("current_game_id"), GAME_ID);
    s.f.session->set_session_meta(QStringLiteral("in_game"), true);
    // The same reply, but kept back until the test releases it. That gives time to look at the
    // state between the end and the leave; release then plays the row's real outcome, even a
    // dropped connection.
    FakeReply held_end = end;
    held_end.hold = true;
    s.f.service.route("POST", game_path("end"), held_end);
    s.f.service.route("POST", game_path("leave"), leave);
    // An opponent's win found by polling sends no report of its own, so the end call is the first
    // request of this test.
    s.screen->endings->end_from_poll(OPPONENT_ID);
    s.screen->endings->popup()->button()->click();
    // The second click must add nothing: one room close is expected below, and one end call at the
    // finish.
    s.screen->endings->popup()->button()->click();

    // First step: polling off, the end call, the room closed, the session's values cleared.
    QVERIFY(!s.screen->polling);
    QCOMPARE(s.screen->room_closes, 1);
    QCOMPARE(s.f.session->get_session_meta(QStringLiteral("current_game_id")).toLongLong(), 0);
    QCOMPARE(s.f.session->get_session_meta(QStringLiteral("in_game")).toBool(), false);
    QVERIFY(s.f.service.wait_for_requests(1, WAIT_MS));
    s.probe();
    // The leave waits for the end's answer.
    QCOMPARE(s.posted(), QList<QByteArray>{"end"});
    // The match is still set while the end is unanswered; its id is forgotten only by the time the
    // screen changes.
    QCOMPARE(s.screen->state.game_id, GAME_ID);
    s.f.service.release(0, end);
    // Waits on the snapshot and not on the screen, which may already be deleted when the switch
    // has been noted.
    QTRY_VERIFY_WITH_TIMEOUT(!s.at_switch.screens.isEmpty(), WAIT_MS);
    QCOMPARE(s.posted(), (QList<QByteArray>{"end", "leave"}));
    QCOMPARE(s.at_switch.screens, QStringList{QStringLiteral("screen/beforePlayPage")});
    QCOMPARE(s.at_switch.game_id, 0);
    QVERIFY(!s.at_switch.ws_connected && s.at_switch.board_text.isEmpty() && !s.at_switch.polling);
    // By the time of the switch the profile has been taken in. In the row whose balance is the
    // text "lots", the value must stay at 20 and not turn into the 0 that a plain conversion would
    // give.
    QCOMPARE(s.f.session->user().played_balance, played_after);
    // The screen goes with the switch; with the match forgotten it sends
    // no leave of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen, WAIT_MS);
    s.probe();
    QCOMPARE(s.count("leave"), 1);
    QCOMPARE(s.count("end"), 1);
}

void TestMatchEndings::leaving_with_a_match_sends_leave() {
    Stage s;
    s.screen->endings->offer_draw();
    // The offer is seen at the service before the screen goes, so the leave is the only request
    // still to come.
    QTRY_COMPARE_WITH_TIMEOUT(s.count("draw_offer"), 1, WAIT_MS);
    // Left by any way while the match is set: the leave goes out and
    // outlives the screen.
    s.f.open(QStringLiteral("screen/beforePlayPage"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.screen, WAIT_MS);
    // The leave may arrive after the screen is gone, so the request must not belong to the screen
    // or to anything deleted with it.
    QTRY_COMPARE_WITH_TIMEOUT(s.count("leave"), 1, WAIT_MS);
    QCOMPARE(s.count("end"), 0);
}

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// moc output, required because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestMatchEndings)
#include "test_match_endings.moc"
