// The winner who waits is told: a result notice for the game on display
// turns its waiting text into the result, and shows no banner.
#include "screen/ball_sort_game.h"
#include "services/notices_poll.h"
#include "services/update_check.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "widgets/ball_sort_result_dialog.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Two tubes each full of one colour and two empty ones: nothing is left to sort, which suits a
// game its player has finished.
const BallTubes SOLVED{{0, 0, 0, 0}, {1, 1, 1, 1}, {}, {}};

// Title and body speak of a win whatever the result is, so the rows for a loss and a refund differ
// just in data.result. The ids are cast to double because a JSON value has no constructor for
// qint64 that keeps the braces unambiguous here; small ids such as 44 and 9 stay exact.
QJsonObject result_notice(qint64 id, qint64 game_id, const QString &result) {
    return {{QStringLiteral("id"), double(id)},
            {QStringLiteral("title"), QStringLiteral("You won game #%1!").arg(game_id)},
            {QStringLiteral("body"), QStringLiteral("Your time 31.5 s, opponent 40.0 s.")},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("game_result")},
                                                 {QStringLiteral("game_id"), double(game_id)},
                                                 {QStringLiteral("result"), result}}}};
}
}  // namespace

class TestResultNotice : public QObject {
    Q_OBJECT
private slots:
    void waiting_screen_shows_the_result_data();
    void waiting_screen_shows_the_result();
};

// An empty headline selects the branch without a dialog, and the status column is read in that
// branch alone.
void TestResultNotice::waiting_screen_shows_the_result_data() {
    QTest::addColumn<QJsonObject>("board");  // what the board says once the game is decided
    QTest::addColumn<QString>("result");     // the notice's word
    QTest::addColumn<QString>("headline");   // a line the result shows; "" when no dialog opens
    QTest::addColumn<QString>("status");     // a part of the status line afterwards

    const QJsonObject decided{{QStringLiteral("completed"), true}, {QStringLiteral("waiting"), false},
                              {QStringLiteral("result"), QStringLiteral("win")},
                              {QStringLiteral("your_time"), 31.5}, {QStringLiteral("opponent_time"), 40.0},
                              {QStringLiteral("winnings"), 18.0}};
    // The notice carries no winnings, so "+18.00 coins" can come from nowhere but the board's
    // 18.0.
    QTest::newRow("won, the board tells the figures") << decided << "win" << "+18.00 coins" << "";
    // The board adds nothing here, so "YOU LOST" has to be worked out from the notice's own
    // result.
    QTest::newRow("lost, the board says nothing more") << QJsonObject() << "loss" << "YOU LOST" << "";
    QTest::newRow("called off") << QJsonObject() << "refunded" << "" << "refunded";
}

void TestResultNotice::waiting_screen_shows_the_result() {
    QFETCH(QJsonObject, board);
    QFETCH(QString, result);
    QFETCH(QString, headline);
    QFETCH(QString, status);
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    f.window->resize(412, 915);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

    // The player solved game 9 and waits for the opponent.
    bool decided = false;
    // The lambda holds decided and board by reference and builds its answer per request, so
    // flipping decided later changes what the same route says.
    f.service.route("GET", "/api/v1/ball-sort/game/9/board", [&](const FakeRequest &) {
        const QJsonObject game = game_json(SOLVED, false, 3, {{QStringLiteral("finished"), true},
                                                              {QStringLiteral("my_time"), 31.5}});
        return FakeReply::json(decided ? merged(game_reply_json(game), board) : game_reply_json(game));
    });
    // Captured by reference below and empty at first; the notice put in later reaches the next
    // poll.
    QJsonArray pending;
    f.service.route("GET", "/api/v1/notifications/pending", [&](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{QStringLiteral("notifications"), pending}});
    });
    f.service.set_handler([](const FakeRequest &) { return FakeReply::json(QJsonObject{{QStringLiteral("success"), true}}); });

    auto *screen = new BallSortGame(*f.context, 9, 3, 2, true);
    f.session->present_screen(screen);
    // The screen must have loaded the undecided board before decided flips. Otherwise its first
    // load could already hold the result, and the notice would prove nothing.
    QTRY_VERIFY(screen->client().awaiting_result());
    QVERIFY(screen->findChild<QLabel *>(QStringLiteral("status_label"))->text().contains(QStringLiteral("Waiting")));

    UpdateCheck update(*f.context, f.window->overlay());
    NoticesPoll notices(*f.context, f.window->overlay(), update);
    // wait() below counts a signal that arrives while it waits, so finished has to come from the
    // event loop after poll() has returned.
    QSignalSpy polled(&notices, &NoticesPoll::finished);
    // Board and notice change together before the poll, so a reload set off by the notice finds
    // the decided game.
    decided = true;
    pending = {result_notice(44, 9, result)};
    notices.poll();
    QVERIFY(polled.wait(5000));
    // The notice counts as seen although no banner was shown for it.
    QVERIFY(notices.has_seen(44));
    QVERIFY(notices.banners().isEmpty());

    // Both branches use this pointer, so the dialog must exist as a child of the screen even where
    // it stays closed.
    auto *dialog = screen->findChild<BallSortResultDialog *>();
    if (!headline.isEmpty()) {
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY2(dialog->line_texts().join(QLatin1Char('\n')).contains(headline),
                 qPrintable(dialog->line_texts().join(QLatin1Char('|'))));
        QVERIFY(!screen->client().awaiting_result());
    } else {
        QTRY_VERIFY(screen->findChild<QLabel *>(QStringLiteral("status_label"))->text().contains(status));
        QVERIFY(!dialog->isVisible());
    }
}

QTEST_MAIN(TestResultNotice)
#include "test_result_notice.moc"
