/*
 * Checks the recent games list from its text rules up to clicks in a running app. Address masking,
 * number format and card wording are tested from data tables without any screen, while the other
 * tests open the screen through open_with_games() against a fake service and read the cards by
 * object name. game() gives a base record, with() or insert() changes single fields of it, and
 * games_reply() wraps the records into the answer's body. Answers arrive through the event loop,
 * so a test polls for the cards before it reads one.
 */
#include "screen/ball_sort_game.h"
#include "core/game_format.h"
#include "screen/recent_game_card.h"
#include "screen/recent_games.h"

#include "support/app_fixture.h"
#include "support/screen_pictures.h"
#include "support/shown_texts.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// failures_then_refresh_data() keeps whole replies in a table column, which works only for types
// known to Qt's meta type system.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString SCREEN = QStringLiteral("screen/recent_games");
const QByteArray GAMES_PATH = "/api/v1/ball-sort/recent-games";
constexpr qint64 ME = 7;

// An empty array here means a list that is present but has no games; empty_list() covers the other
// case, an answer without the "games" member.
QJsonObject games_reply(const QJsonArray &games) {
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("games"), games}};
}

// A game the player (id 7) plays in seat 1 against "johnny@mail.com".
QJsonObject game(const QString &status, const QJsonValue &my_time = QJsonValue::Null,
                 const QJsonValue &their_time = QJsonValue::Null, qint64 winner = 0) {
    // A null time stands for a seat that has not finished, and winner 0 for nobody, which reads as
    // a draw once both times are in. The id 41 and level 12 are checked again after a resume.
    return QJsonObject{{QStringLiteral("id"), 41},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("level"), 12},
                       {QStringLiteral("stake"), 10},
                       {QStringLiteral("play_price_id"), 2},
                       {QStringLiteral("player1_id"), ME},
                       {QStringLiteral("player2_id"), 99},
                       {QStringLiteral("player1_username"), QStringLiteral("me@mail.com")},
                       {QStringLiteral("player2_username"), QStringLiteral("johnny@mail.com")},
                       {QStringLiteral("player1_time"), my_time},
                       {QStringLiteral("player2_time"), their_time},
                       {QStringLiteral("winner_id"), winner}};
}

// The record is taken by value, so the caller's copy stays as it was. Inserting
// QJsonValue::Undefined removes the key, which is how the rows for an absent time and an absent id
// are made.
QJsonObject with(QJsonObject entry, const QString &key, const QJsonValue &value) {
    entry.insert(key, value);
    return entry;
}

// The tests read this list in the order of the games in the answer, so at(0) is the first game
// sent.
QList<QFrame *> cards(QWidget *screen) {
    return screen->findChildren<QFrame *>(QStringLiteral("recent_game_card"));
}

// The card's line of that name, or "" when the card has none.
QString line(QWidget *card, const char *name) {
    // A missing label and an empty one both give "", so a test that has to tell them apart must
    // look for the widget itself.
    const QLabel *label = card->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// A box that was closed may still be a child of the screen, so finding the name is not enough;
// only one that is not hidden counts as open.
QMessageBox *open_dialog(QWidget *screen, const QString &name) {
    for (QMessageBox *box : screen->findChildren<QMessageBox *>(name)) {
        if (!box->isHidden()) {  // opened, on the screen (shown or not)
            return box;
        }
    }
    return nullptr;
}
}  // namespace

class TestRecentGames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void mask_email_data();
    void mask_email();
    void decimal_number_data();
    void decimal_number();
    void card_lines_data();
    void card_lines();
    void resumable_cards_data();
    void resumable_cards();

    void list_shows_one_card_per_game();
    void empty_list();
    void failures_then_refresh_data();
    void failures_then_refresh();
    void request_that_cannot_be_sent();
    void refresh_drops_the_older_answer();
    void service_texts_are_shown_literally();
    void texts_read_alike_in_every_language_data();
    void texts_read_alike_in_every_language();
    void resume_opens_the_game();
    void resume_without_a_screen_tree();
    void back_goes_home();
    void picture();

private:
    // Declared outside the slots, so it is not among the functions QtTest runs. The token has a
    // default because only the header check and the unsendable request need one of their own.
    static QWidget *open_with_games(AppFixture &f, const FakeReply &reply,
                                    const QString &token = QStringLiteral("test-token"));
};

// Four letters or more before the at sign keep the first two and the last: "johnny" gives "jo**y"
// and "abcd" gives "ab**d". Shorter ones keep the first letter only, and none at all leaves just
// the stars. There are two stars whatever the length, so "abcd" comes out longer than it went in.
void TestRecentGames::mask_email_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("six letters") << "johnny@mail.com" << "jo**y@mail.com";
    QTest::newRow("four letters") << "abcd@x.io" << "ab**d@x.io";
    QTest::newRow("three letters") << "bob@mail.com" << "b**@mail.com";
    QTest::newRow("one letter") << "b@mail.com" << "b**@mail.com";
    QTest::newRow("no local part") << "@mail.com" << "**@mail.com";
    QTest::newRow("no domain") << "johnny@" << "jo**y@";
    // Only a text with exactly one at sign is treated as an address. This one has none and the
    // next has two, and both come back unchanged.
    QTest::newRow("plain user name") << "johnny_b" << "johnny_b";
    QTest::newRow("two at signs") << "a@b@mail.com" << "a@b@mail.com";
    QTest::newRow("empty") << "" << "Unknown";
    // A letter outside the basic plane counts once and is never split.
    QTest::newRow("astral letters") << QStringLiteral("𝒜𝒷cd𝒵@m.x") << QStringLiteral("𝒜𝒷**𝒵@m.x");
    // The first letter takes two QChars, so this local part is three units long but has two
    // letters. The short rule keeps one letter, which means both of its units.
    QTest::newRow("astral, short") << QStringLiteral("𝒜b@m.x") << QStringLiteral("𝒜**@m.x");
}

void TestRecentGames::mask_email() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(game_format::mask_email(text), masked);
}

// The format has at least one decimal and no padding beyond what the value needs: 10 reads "10.0"
// and 12.5 stays "12.5". Large values are written out in full, without grouping or an exponent.
void TestRecentGames::decimal_number_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 10.0 << "10.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("half") << 12.5 << "12.5";
    QTest::newRow("cents") << 1234567.25 << "1234567.25";
    // The sum is 0.30000000000000004 as a double, so the text must come from a rounded value.
    QTest::newRow("float noise") << 0.1 + 0.2 << "0.3";
    // Rounding makes this zero, and the minus sign must go with it rather than leave "-0.0".
    QTest::newRow("tiny negative") << -0.0000001 << "0.0";
    QTest::newRow("negative") << -2.5 << "-2.5";
}

void TestRecentGames::decimal_number() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(game_format::decimal_number(value), text);
}

// Each row gives a record and the id of the player looking at it, then the four texts expected on
// the card. An empty text means that the card has nothing to say on that line.
void TestRecentGames::card_lines_data() {
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<qint64>("player");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("time_line");
    QTest::addColumn<QString>("opponent_line");
    QTest::addColumn<QString>("result");

    // Times are shown with two decimals, so 31.456 reads 31.46 and 40 reads 40.00.
    QTest::newRow("won") << game(QStringLiteral("completed"), 31.456, 40.0, ME) << ME << "✓ Completed"
                         << "Your time: 31.46 seconds" << "Opponent: jo**y@mail.com (40.00 seconds)" << "🏆 You Won!";
    QTest::newRow("lost") << game(QStringLiteral("completed"), 50.0, 40.0, 99) << ME << "✓ Completed"
                          << "Your time: 50.00 seconds" << "Opponent: jo**y@mail.com (40.00 seconds)"
                          << "😔 You Lost";
    QTest::newRow("draw") << game(QStringLiteral("completed"), 40.0, 40.0, 0) << ME << "✓ Completed"
                          << "Your time: 40.00 seconds" << "Opponent: jo**y@mail.com (40.00 seconds)" << "🤝 Draw";
    // The record names a winner, but without the player's own time the card shows neither a time
    // nor a result.
    QTest::newRow("completed, own time missing")
        << game(QStringLiteral("completed"), QJsonValue::Null, 40.0, 99) << ME << "✓ Completed" << ""
        << "Opponent: jo**y@mail.com (40.00 seconds)" << "";
    // Here the member is missing altogether instead of null; the card must read the same as in the
    // row above.
    QTest::newRow("completed, own time absent")
        << with(game(QStringLiteral("completed"), 1.0, 40.0, 99), QStringLiteral("player1_time"), QJsonValue::Undefined)
        << ME << "✓ Completed" << "" << "Opponent: jo**y@mail.com (40.00 seconds)" << "";
    // The double nearest to 12.345 lies slightly above it, hence 12.35. A pending game shows no
    // opponent line, even though this record carries a second user name.
    QTest::newRow("pending, already finished") << game(QStringLiteral("pending_match"), 12.345) << ME << "⏳ Pending"
                                               << "Your time: 12.35 seconds" << "" << "";
    QTest::newRow("pending, not finished")
        << with(game(QStringLiteral("pending_match")), QStringLiteral("player2_username"), QJsonValue::Null) << ME
        << "⏳ Pending" << "Waiting for opponent to join..." << "" << "";
    // The opponent's time is added to the line as soon as it is known, while the player's missing
    // time turns into a call to play.
    QTest::newRow("in progress, my turn to solve") << game(QStringLiteral("in_progress"), QJsonValue::Null, 20.0) << ME
                                                   << "🎮 In Progress" << "Complete the puzzle!"
                                                   << "Opponent: jo**y@mail.com (20.00 seconds)" << "";
    // An empty name in a running game reads "Waiting for opponent"; the completed game further
    // down, whose name is null, reads "Opponent" instead.
    QTest::newRow("in progress, opponent not named")
        << with(game(QStringLiteral("in_progress")), QStringLiteral("player2_username"), QStringLiteral("")) << ME
        << "🎮 In Progress" << "Complete the puzzle!" << "Opponent: Waiting for opponent" << "";
    QTest::newRow("in progress, waiting for the opponent")
        << game(QStringLiteral("in_progress"), 33.0) << ME << "🎮 In Progress" << "Your time: 33.00 seconds"
        << "Opponent: jo**y@mail.com" << "";
    // Player 5 sits in neither seat (7 and 99), so no side is the opponent and that line stays
    // empty.
    QTest::newRow("in progress, not my game") << game(QStringLiteral("in_progress")) << qint64(5) << "🎮 In Progress"
                                              << "Waiting for opponent to finish..." << "" << "";

    // The seats are swapped, so the player's time is player2_time, 33, and the opponent's is 44.
    // The winner is 99 although 33 is the faster time: the result follows winner_id and does not
    // compare times.
    QJsonObject seat2 = game(QStringLiteral("completed"), 44.0, 33.0, 99);
    seat2.insert(QStringLiteral("player1_id"), 99);
    seat2.insert(QStringLiteral("player2_id"), ME);
    seat2.insert(QStringLiteral("player1_username"), QJsonValue::Null);
    QTest::newRow("seat 2, opponent name null") << seat2 << ME << "✓ Completed" << "Your time: 33.00 seconds"
                                                << "Opponent: Opponent (44.00 seconds)" << "😔 You Lost";

    // The service's ids may come as text; they are compared as numbers.
    QJsonObject text_ids = game(QStringLiteral("completed"), 20.0, 30.0);
    text_ids.insert(QStringLiteral("player1_id"), QStringLiteral("7"));
    text_ids.insert(QStringLiteral("winner_id"), QStringLiteral("7"));
    QTest::newRow("ids as text") << text_ids << ME << "✓ Completed" << "Your time: 20.00 seconds"
                                 << "Opponent: jo**y@mail.com (30.00 seconds)" << "🏆 You Won!";

    // A status the card does not know is shown as it was sent. Both times still appear, but no
    // result does, although winner_id names the player.
    QTest::newRow("unknown state") << game(QStringLiteral("abandoned"), 20.0, 30.0, ME) << ME << "abandoned"
                                   << "Your time: 20.00 seconds" << "Opponent: jo**y@mail.com (30.00 seconds)" << "";

    // A record without an id must not take the empty seat (reported as 0)
    // for the player's, nor call a draw (winner 0) a win.
    QJsonObject open_seat = game(QStringLiteral("completed"), 20.0, 30.0, 0);
    open_seat.insert(QStringLiteral("player1_id"), 12);
    open_seat.insert(QStringLiteral("player2_id"), 0);
    QTest::newRow("player without an id") << open_seat << qint64(0) << "✓ Completed" << "" << "" << "";
}

void TestRecentGames::card_lines() {
    QFETCH(QJsonObject, entry);
    QFETCH(qint64, player);
    const GlobalTranslations english(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const RecentGameCard card = RecentGameCard::from_entry(entry, player, english);
    // QTEST compares with the column of the given name in the current row, so these names must
    // match those in card_lines_data().
    QTEST(card.state_text, "state");
    QTEST(card.time_line, "time_line");
    QTEST(card.opponent_line, "opponent_line");
    QTEST(card.result_text, "result");
}

// A card can be resumed when its game is pending or in progress, the player has no time yet and
// the record has an id. The "matched" column looks at the state alone, so a finished or id-less
// game in progress still counts as matched.
void TestRecentGames::resumable_cards_data() {
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<bool>("resumable");
    QTest::addColumn<bool>("matched");
    QTest::newRow("pending, not finished") << game(QStringLiteral("pending_match")) << true << false;
    QTest::newRow("in progress, not finished") << game(QStringLiteral("in_progress")) << true << true;
    QTest::newRow("in progress, finished") << game(QStringLiteral("in_progress"), 20.0) << false << true;
    QTest::newRow("completed") << game(QStringLiteral("completed")) << false << false;
    QTest::newRow("no id") << with(game(QStringLiteral("in_progress")), QStringLiteral("id"), QJsonValue::Undefined)
                           << false << true;
}

void TestRecentGames::resumable_cards() {
    QFETCH(QJsonObject, entry);
    QFETCH(bool, resumable);
    QFETCH(bool, matched);
    const GlobalTranslations english(QString(), QStringLiteral("en_US"));  // no data directory: nothing stored
    const RecentGameCard card = RecentGameCard::from_entry(entry, ME, english);
    QCOMPARE(card.can_resume(), resumable);
    QCOMPARE(card.state == RecentGameCard::State::InProgress, matched);
}

// The account and the route must be in place before the screen opens, since it loads its list
// right then. The id is signed in as the text "7" while the records hold the number 7, so the two
// have to be matched by value. It returns without waiting for the answer, which lets a caller look
// at the loading state first.
QWidget *TestRecentGames::open_with_games(AppFixture &f, const FakeReply &reply, const QString &token) {
    f.sign_in(QJsonObject{{QStringLiteral("id"), QStringLiteral("7")}, {QStringLiteral("played_balance"), 10}}, token);
    f.service.route("GET", GAMES_PATH, reply);
    return f.open(SCREEN);
}

void TestRecentGames::list_shows_one_card_per_game() {
    AppFixture f;
    QVERIFY(f.ok());
    // A record with a status only: its card must fall back to defaults, without an id, level or
    // stake to read.
    QJsonObject bare{{QStringLiteral("status"), QStringLiteral("pending_match")}};
    QWidget *screen = open_with_games(
        f, FakeReply::json(games_reply({game(QStringLiteral("completed"), 31.456, 40.0, ME), bare, 5})),
        QStringLiteral("secret-token"));
    QVERIFY(screen);
    QLabel *loading = screen->findChild<QLabel *>(QStringLiteral("loading_label"));
    QCOMPARE(loading->text(), QStringLiteral("Loading recent games..."));
    // isHidden() tells whether the label itself was hidden, so the check does not depend on the
    // window being on display.
    QVERIFY(!loading->isHidden());

    QTRY_COMPARE(cards(screen).size(), 2);  // the bare number is no game
    QVERIFY(loading->isHidden());
    QFrame *won = cards(screen).at(0);
    QCOMPARE(line(won, "card_header"), QStringLiteral("Game #41"));
    QCOMPARE(line(won, "card_state"), QStringLiteral("✓ Completed"));
    QCOMPARE(line(won, "card_info"), QStringLiteral("Level: 12 | Stake: 10.0 coins"));
    QCOMPARE(line(won, "card_time"), QStringLiteral("Your time: 31.46 seconds"));
    QCOMPARE(line(won, "card_opponent"), QStringLiteral("Opponent: jo**y@mail.com (40.00 seconds)"));
    QCOMPARE(line(won, "card_result"), QStringLiteral("🏆 You Won!"));
    QVERIFY(won->minimumHeight() >= RecentGames::CARD_MIN_HEIGHT);
    // A finished game offers nothing to resume, so the button must not exist at all.
    QVERIFY(!won->findChild<QPushButton *>(QStringLiteral("resume_button")));

    // Absent members take their defaults.
    QFrame *pending = cards(screen).at(1);
    QCOMPARE(line(pending, "card_header"), QStringLiteral("Game #"));
    QCOMPARE(line(pending, "card_info"), QStringLiteral("Level: 1 | Stake: 0.0 coins"));
    QCOMPARE(line(pending, "card_time"), QStringLiteral("Waiting for opponent to join..."));
    QCOMPARE(line(pending, "card_opponent"), QString());

    // The token given at sign-in has to reach the service as a bearer header on the very first
    // request.
    const FakeRequest request = f.service.log().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer secret-token"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
}

void TestRecentGames::empty_list() {
    AppFixture f;
    QVERIFY(f.ok());
    // A successful answer without a "games" member counts as an empty list and not as a failure,
    // so the label appears and no error dialog opens.
    QWidget *screen = open_with_games(f, FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}));
    QVERIFY(screen);
    QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("empty_label")));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("empty_label"))->text(), QStringLiteral("No recent games found"));
    QVERIFY(cards(screen).isEmpty());
    QVERIFY(!open_dialog(screen, QStringLiteral("error_dialog")));
}

// A readable refusal gives "Failed to load games", and the service's own message "Nope" is not
// shown. A bad status gives "Server error" even with a valid list in the body, as do an unreadable
// body and a connection closed without an answer.
void TestRecentGames::failures_then_refresh_data() {
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << FakeReply::json(QJsonObject{{QStringLiteral("success"), false},
                                                            {QStringLiteral("message"), QStringLiteral("Nope")}})
                             << QStringLiteral("Failed to load games");
    QTest::newRow("status 401") << FakeReply::json(games_reply({game(QStringLiteral("completed"))}), 401)
                                << QStringLiteral("Server error");
    QTest::newRow("not json") << FakeReply::text("<html>bad gateway</html>") << QStringLiteral("Server error");
    FakeReply dropped;
    dropped.close_without_reply = true;
    QTest::newRow("no reply") << dropped << QStringLiteral("Server error");
}

// Two stages in one test: the failure has to leave a clean screen behind, with the dialog up, no
// cards and the loading label hidden, and after that the refresh button has to work as usual.
void TestRecentGames::failures_then_refresh() {
    QFETCH(FakeReply, reply);
    QFETCH(QString, message);
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with_games(f, reply);
    QVERIFY(screen);
    QTRY_VERIFY(open_dialog(screen, QStringLiteral("error_dialog")));
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(box->text(), message);
    QVERIFY(cards(screen).isEmpty());
    QVERIFY(screen->findChild<QLabel *>(QStringLiteral("loading_label"))->isHidden());
    box->button(QMessageBox::Ok)->click();

    // The failing answer is taken away before the good one is set for the same path, so the
    // refresh cannot meet the old one.
    f.service.clear_routes();
    f.service.route("GET", GAMES_PATH, FakeReply::json(games_reply({game(QStringLiteral("in_progress"))})));
    screen->findChild<QPushButton *>(QStringLiteral("refresh_button"))->click();
    QTRY_COMPARE(cards(screen).size(), 1);
    // One request from opening and one from the button: a failure does not start another try by
    // itself.
    QCOMPARE(f.service.count("GET", GAMES_PATH), 2);
}

void TestRecentGames::request_that_cannot_be_sent() {
    AppFixture f;
    QVERIFY(f.ok());
    // A token with a line break cannot go into a header: nothing is sent
    // and no answer will come.
    QWidget *screen = open_with_games(f, FakeReply::json(games_reply({})), QStringLiteral("bad\ntoken"));
    QVERIFY(screen);
    QLabel *loading = screen->findChild<QLabel *>(QStringLiteral("loading_label"));
    // Checked without polling, because the failure is known while the screen opens. The label that
    // normally shows the loading text stays visible and carries the message.
    QCOMPARE(loading->text(), QStringLiteral("Failed to load games"));
    QVERIFY(!loading->isHidden());
    QVERIFY(cards(screen).isEmpty());
    QCOMPARE(f.service.count("GET", GAMES_PATH), 0);
}

void TestRecentGames::refresh_drops_the_older_answer() {
    AppFixture f;
    QVERIFY(f.ok());
    auto *screen = qobject_cast<RecentGames *>(open_with_games(f, FakeReply::held()));
    QVERIFY(screen);
    // The first request must have reached the service before the refresh, or there would be no
    // older exchange to drop.
    QTRY_COMPARE(f.service.held_count(), 1);
    // Kept because the log grows with the refresh, and release() needs to know which held request
    // to answer.
    const int first = f.service.log().first().index;

    f.service.clear_routes();
    f.service.route("GET", GAMES_PATH, FakeReply::json(games_reply({game(QStringLiteral("in_progress"))})));
    screen->findChild<QPushButton *>(QStringLiteral("refresh_button"))->click();
    QTRY_COMPARE(cards(screen).size(), 1);
    QVERIFY(!screen->loading());

    // The older exchange was given up (its connection closed), so an
    // answer to it can no longer land on top of the newer list.
    QTRY_COMPARE(f.service.open_connections(), 0);
    // The late answer differs from the newer list in both count and state, two completed games
    // against one in progress, so either check below would notice if it were taken.
    f.service.release(first, FakeReply::json(games_reply({game(QStringLiteral("completed")), game(QStringLiteral("completed"))})));
    QCOMPARE(cards(screen).size(), 1);
    QCOMPARE(line(cards(screen).at(0), "card_state"), QStringLiteral("🎮 In Progress"));
}

void TestRecentGames::service_texts_are_shown_literally() {
    AppFixture f;
    QVERIFY(f.ok());
    const QString html = QStringLiteral("<b>boss</b><img src=\"http://127.0.0.1:1/x.png\">");
    // Markup is put where the service's own text reaches a card: here in the opponent's name, and
    // below in an unknown status, which is shown as sent.
    QJsonObject entry = with(game(QStringLiteral("in_progress")), QStringLiteral("player2_username"), html);
    entry.insert(QStringLiteral("status"), QStringLiteral("in_progress"));
    QWidget *screen = open_with_games(f, FakeReply::json(games_reply({entry, game(QStringLiteral("<i>odd</i>"))})));
    QVERIFY(screen);
    QTRY_COMPARE(cards(screen).size(), 2);
    QCOMPARE(line(cards(screen).at(0), "card_opponent"), QStringLiteral("Opponent: ") + html);
    QCOMPARE(line(cards(screen).at(1), "card_state"), QStringLiteral("<i>odd</i>"));
    // Comparing text() is not enough, since a QLabel returns its source text even when it renders
    // it as rich text. The format must be plain, or the default automatic detection would turn
    // tags into markup. Only the card labels are held to this, as they show what the service sent.
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("card_"))) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
}

void TestRecentGames::texts_read_alike_in_every_language_data() {
    add_other_language_rows();
}

// The recent games are worded in English only, but for the back button,
// which comes from the shared table: every card, in every state, reads the
// same in any language.
void TestRecentGames::texts_read_alike_in_every_language() {
    QFETCH(QString, locale);
    // A second-seat game with a null opponent name brings in the fallback word "Opponent", which
    // would otherwise not be read in this comparison.
    QJsonObject seat2 = game(QStringLiteral("completed"), 44.0, 33.0, 99);
    seat2.insert(QStringLiteral("player1_id"), 99);
    seat2.insert(QStringLiteral("player2_id"), ME);
    seat2.insert(QStringLiteral("player1_username"), QJsonValue::Null);
    const QJsonArray games{game(QStringLiteral("completed"), 20.0, 30.0, ME),
                           game(QStringLiteral("completed"), 20.0, 30.0, 0),
                           seat2,
                           game(QStringLiteral("in_progress")),
                           game(QStringLiteral("in_progress"), 20.0),
                           with(game(QStringLiteral("pending_match")), QStringLiteral("player2_username"),
                                QJsonValue::Null),
                           game(QStringLiteral("abandoned"), 20.0, 30.0, ME)};
    const auto look = [&games](AppFixture &f) {
        QWidget *screen = open_with_games(f, FakeReply::json(games_reply(games)));
        // The texts are collected only when all seven cards are there, so a half-filled list is
        // not compared.
        if (!screen || !QTest::qWaitFor([screen, &games] { return cards(screen).size() == games.size(); }, 10000)) {
            return QStringList{QStringLiteral("no cards")};
        }
        return shown_texts(screen, {QStringLiteral("back_button")});
    };
    check_reads_alike(locale, look);
}

void TestRecentGames::resume_opens_the_game() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with_games(
        f, FakeReply::json(games_reply({game(QStringLiteral("completed"), 1.0, 2.0), game(QStringLiteral("in_progress"))})));
    QVERIFY(screen);
    QTRY_COMPARE(cards(screen).size(), 2);
    // Both games share id 41 and level 12, so the id cannot tell which one was opened. That the
    // completed card has no button settles it.
    QVERIFY(!cards(screen).at(0)->findChild<QPushButton *>(QStringLiteral("resume_button")));
    cards(screen).at(1)->findChild<QPushButton *>(QStringLiteral("resume_button"))->click();

    QCOMPARE(f.current_screen_id(), QStringLiteral("screen/ball_sort_game"));
    auto *opened = qobject_cast<BallSortGame *>(f.window->current_screen());
    QVERIFY(opened);
    QCOMPARE(opened->client().game_id(), qint64(41));
    QCOMPARE(opened->client().level(), 12);
    // The game was in progress, so the screen it opens must know that an opponent is already
    // there.
    QVERIFY(opened->matched());
}

void TestRecentGames::resume_without_a_screen_tree() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with_games(f, FakeReply::json(games_reply({game(QStringLiteral("in_progress"))})));
    QVERIFY(screen);
    QTRY_COMPARE(cards(screen).size(), 1);
    QPushButton *resume = cards(screen).at(0)->findChild<QPushButton *>(QStringLiteral("resume_button"));
    QVERIFY(resume);

    // The host is removed only after the card is up, because opening the list needs it. The click
    // then has nowhere to put the game and must answer with a dialog at once, not with a crash or
    // silence.
    f.session->set_screen_host(nullptr);
    resume->click();
    QMessageBox *box = open_dialog(screen, QStringLiteral("error_dialog"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Failed to load game scene"));
}

void TestRecentGames::back_goes_home() {
    AppFixture f;
    QVERIFY(f.ok());
    QWidget *screen = open_with_games(f, FakeReply::json(games_reply({})));
    QVERIFY(screen);
    // Clicked without waiting for the list, so going back has to work while the request may still
    // be under way.
    screen->findChild<QPushButton *>(QStringLiteral("back_button"))->click();
    QCOMPARE(f.requested_screens.last(), QStringLiteral("screen/homePage"));
}

// The screen as a player sees it at phone size.
void TestRecentGames::picture() {
    AppFixture f;
    QVERIFY(f.ok());
    QJsonObject seat2 = game(QStringLiteral("completed"), 58.2, 47.91, ME);
    // The ids run down from 44 to 33 across the list, so each card in the picture has its own
    // header. The one plain game() keeps 41.
    seat2.insert(QStringLiteral("id"), 38);
    seat2.insert(QStringLiteral("player1_id"), 99);
    seat2.insert(QStringLiteral("player2_id"), ME);
    seat2.insert(QStringLiteral("player1_username"), QStringLiteral("marie.claire@gmail.com"));
    seat2.insert(QStringLiteral("stake"), 25);
    QJsonObject lost = with(game(QStringLiteral("completed"), 71.3, 52.04, 99), QStringLiteral("id"), 36);
    QJsonObject draw = with(game(QStringLiteral("completed"), 40.5, 40.5, 0), QStringLiteral("id"), 33);
    // A user name without an at sign, so the picture also has an opponent who is shown unmasked.
    draw.insert(QStringLiteral("player2_username"), QStringLiteral("tiboss509"));
    const QJsonArray games{
        with(game(QStringLiteral("pending_match")), QStringLiteral("id"), 44),
        with(game(QStringLiteral("in_progress"), 33.12), QStringLiteral("id"), 43),
        with(game(QStringLiteral("in_progress"), QJsonValue::Null, 29.5), QStringLiteral("id"), 42),
        game(QStringLiteral("completed"), 31.456, 40.0, ME),
        seat2,
        lost,
        draw,
    };
    QWidget *screen = open_with_games(f, FakeReply::json(games_reply(games)));
    QVERIFY(screen);
    QTRY_COMPARE(cards(screen).size(), int(games.size()));
    f.window->show();
    QTRY_VERIFY(!screen->graphicsEffect());  // the entrance is over

    const QImage image = f.window->grab().toImage();
    // The test sets no size, so this also pins the size the fixture's window starts with.
    QCOMPARE(image.size(), QSize(720, 1280));
    keep_screen_picture(image, QStringLiteral("recent_games.png"));
}

QTEST_MAIN(TestRecentGames)
#include "test_recent_games.moc"
