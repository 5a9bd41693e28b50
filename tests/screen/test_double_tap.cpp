// A double tap sends once: buttons that send wait for their answer, and the
// quick taps that opened a screen stay off it.
#include "screen/ball_sort_game.h"
#include "support/app_fixture.h"
#include "support/board_json.h"
#include "widgets/tube_view.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Taps at a point of the window, as the phone delivers them: each lands on
// whatever is under the finger by then (the first may have closed the
// dialog or opened another screen).
void taps(QWidget *window, const QPoint &spot, int count) {
    QWindow *handle = window->windowHandle();
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 1) {
            QTest::mouseDClick(handle, Qt::LeftButton, {}, spot);
        } else {
            QTest::mouseClick(handle, Qt::LeftButton, {}, spot);
        }
    }
}

QWidget *visible_child(QWidget *in, const QString &name) {
    for (QWidget *w : in->findChildren<QWidget *>(name)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

struct Case {
    // Brings the screen up and answers the button to tap; the sends it may
    // make are counted on `path`.
    std::function<QWidget *(AppFixture &)> open;
    QByteArray method;
    QByteArray path;
};

const QByteArray START = "/api/v1/ball-sort/start";

QJsonObject stakes() {
    return {{QStringLiteral("success"), true},
            {QStringLiteral("play_prices"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("Starter")},
                                    {QStringLiteral("price"), 1}}}}};
}

QWidget *wait_visible(QWidget *in, const QString &name) {
    QWidget *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = visible_child(in, name)) != nullptr; }, 20000);
    return found;
}

void sign_in_with_coins(AppFixture &f) {
    f.sign_in(QJsonObject{{QStringLiteral("id"), 7},
                          {QStringLiteral("played_balance"), 50},
                          {QStringLiteral("real_balance"), 100}});
}

// The window at phone size, shown, its tap guard reading the time from
// `now` and keeping a tap within 400 ms of the one before off the screen.
bool show_with_tap_clock(AppFixture &f, qint64 &now) {
    f.window->tap_guard().set_clock([&now] { return now; });
    f.window->tap_guard().set_interval_ms(400);
    f.window->resize(412, 915);
    f.window->show();
    return QTest::qWaitForWindowExposed(f.window.get());
}

// The stake screen, its one stake pressed: answers the confirmation dialog
// whose OK starts game 5 on a small board (nullptr when the stake or the
// dialog does not show).
QMessageBox *confirm_the_stake(AppFixture &f) {
    f.service.route("GET", "/api/v1/play-prices", FakeReply::json(stakes()));
    f.service.route("POST", START,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game_id"), 5},
                                                {QStringLiteral("level"), 1}, {QStringLiteral("matched"), true}}));
    f.service.route("GET", "/api/v1/ball-sort/game/5/board",
                    FakeReply::json(game_reply_json(game_json({{0, 0, 1, 1}, {1, 1, 0, 0}, {}}, false, 1))));
    QWidget *screen = f.open(QStringLiteral("screen/ball_sort_before_play"));
    auto *stake = qobject_cast<QPushButton *>(wait_visible(screen, QStringLiteral("stake_button")));
    if (!stake) {
        return nullptr;
    }
    stake->click();
    return qobject_cast<QMessageBox *>(wait_visible(screen, QStringLiteral("stake_confirm_dialog")));
}

// The withdraw screen with one payout method and one pending withdrawal.
QWidget *open_withdraw(AppFixture &f) {
    sign_in_with_coins(f);
    f.service.route("GET", "/api/v1/withdraws/methods",
                    FakeReply::json(QJsonArray{QJsonObject{{QStringLiteral("id"), 1},
                                                           {QStringLiteral("name"), QStringLiteral("mobile_wallet")},
                                                           {QStringLiteral("display_name"), QStringLiteral("Mobile Wallet")}}}));
    f.service.route("GET", "/api/v1/withdraws/list",
                    FakeReply::json(QJsonArray{QJsonObject{{QStringLiteral("id"), 3},
                                                           {QStringLiteral("method_name"), QStringLiteral("mobile_wallet")},
                                                           {QStringLiteral("amount"), 10},
                                                           {QStringLiteral("phone_number"), QStringLiteral("+50937000000")},
                                                           {QStringLiteral("created_at"), QStringLiteral("2026-12-30T07:21:14Z")},
                                                           {QStringLiteral("status"), QStringLiteral("pending")}}}));
    return f.open(QStringLiteral("screen/withdrawPage"));
}

// The rows of the table: LOGIN, REFRESH, the stake dialog's OK (whose
// second tap lands on the game screen), WITHDRAW, a withdrawal's CANCEL and
// the deposit screen's Deposit.
const QList<Case> CASES{
    {[](AppFixture &f) -> QWidget * {
         f.service.route("POST", "/api/v1/login", FakeReply::held());
         QWidget *screen = f.open(QStringLiteral("screen/loginPage"));
         screen->findChild<QLineEdit *>(QStringLiteral("identifier_field"))->setText(QStringLiteral("a@b.ht"));
         screen->findChild<QLineEdit *>(QStringLiteral("password_field"))->setText(QStringLiteral("secret"));
         return screen->findChild<QPushButton *>(QStringLiteral("login_button"));
     },
     "POST", "/api/v1/login"},
    {[](AppFixture &f) -> QWidget * {
         sign_in_with_coins(f);
         f.service.route("GET", "/api/v1/ball-sort/recent-games",
                         FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("games"), QJsonArray{}}}));
         QWidget *screen = f.open(QStringLiteral("screen/recent_games"));
         if (!f.service.wait_for_requests(1)) {
             return nullptr;
         }
         f.service.route("GET", "/api/v1/ball-sort/recent-games", FakeReply::held());
         return screen->findChild<QPushButton *>(QStringLiteral("refresh_button"));
     },
     "GET", "/api/v1/ball-sort/recent-games"},
    {[](AppFixture &f) -> QWidget * {
         sign_in_with_coins(f);
         QMessageBox *dialog = confirm_the_stake(f);
         return dialog ? dialog->button(QMessageBox::Ok) : nullptr;
     },
     "POST", START},
    {[](AppFixture &f) -> QWidget * {
         QWidget *screen = open_withdraw(f);
         auto *method = qobject_cast<QPushButton *>(wait_visible(screen, QStringLiteral("method_button")));
         if (!method) {
             return nullptr;
         }
         method->click();
         screen->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QStringLiteral("10"));
         screen->findChild<QLineEdit *>(QStringLiteral("phone_field"))->setText(QStringLiteral("+50937000000"));
         f.service.route("POST", "/api/v1/withdraws/request", FakeReply::held());
         return screen->findChild<QPushButton *>(QStringLiteral("withdraw_button"));
     },
     "POST", "/api/v1/withdraws/request"},
    {[](AppFixture &f) -> QWidget * {
         QWidget *screen = open_withdraw(f);
         f.service.route("POST", "/api/v1/withdraws/cancel/3", FakeReply::held());
         return wait_visible(screen, QStringLiteral("cancel_button"));
     },
     "POST", "/api/v1/withdraws/cancel/3"},
    {[](AppFixture &f) -> QWidget * {
         sign_in_with_coins(f);
         f.service.route("GET", "/api/v1/deposits/methods",
                         FakeReply::json(QJsonObject{{QStringLiteral("success"), true},
                                          {QStringLiteral("country"), QStringLiteral("HT")},
                                          {QStringLiteral("methods"), QJsonArray{}}}));
         f.service.route("GET", "/api/v1/deposits/list",
                         FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("deposits"), QJsonArray{}}}));
         QWidget *screen = f.open(QStringLiteral("screen/depositPage"));
         auto *transfer = qobject_cast<QAbstractButton *>(wait_visible(screen, QStringLiteral("transfer_choice")));
         if (!transfer) {
             return nullptr;
         }
         transfer->click();
         screen->findChild<QLineEdit *>(QStringLiteral("amount_field"))->setText(QStringLiteral("5"));
         f.service.route("POST", "/api/v1/deposits/transfer", FakeReply::held());
         return screen->findChild<QPushButton *>(QStringLiteral("deposit_button"));
     },
     "POST", "/api/v1/deposits/transfer"},
};

}  // namespace

class TestDoubleTap : public QObject {
    Q_OBJECT
private slots:
    void sends_once_data();
    void sends_once();
    void stake_confirmation_stays_off_the_game();
};

void TestDoubleTap::sends_once_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("count");
    QTest::newRow("double tap on LOGIN") << 0 << 2;
    QTest::newRow("three taps on REFRESH") << 1 << 3;
    QTest::newRow("double tap on the stake dialog's OK") << 2 << 2;
    QTest::newRow("double tap on WITHDRAW") << 3 << 2;
    QTest::newRow("double tap on CANCEL") << 4 << 2;
    QTest::newRow("double tap on Deposit") << 5 << 2;
}

void TestDoubleTap::sends_once() {
    QFETCH(int, which);
    QFETCH(int, count);
    const Case &c = CASES.at(which);
    AppFixture f;
    QVERIFY(f.ok());
    // The taps come long after the screen opened, one right after another.
    qint64 now = 1000;
    QVERIFY(show_with_tap_clock(f, now));
    QWidget *button = c.open(f);
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    const int before = f.service.count(c.method, c.path);
    now += 10000;
    taps(f.window.get(), button->mapTo(f.window.get(), button->rect().center()), count);
    QTRY_COMPARE(f.service.count(c.method, c.path), before + 1);
    QCoreApplication::processEvents();
    QCOMPARE(f.service.count(c.method, c.path), before + 1);
}

// The second tap of a double tap on the dialog's OK comes after the game
// screen has opened under the finger: it must neither start a second game
// nor select a tube.
void TestDoubleTap::stake_confirmation_stays_off_the_game() {
    AppFixture f;
    QVERIFY(f.ok());
    f.sign_in();
    qint64 now = 1000;
    QVERIFY(show_with_tap_clock(f, now));
    QMessageBox *dialog = confirm_the_stake(f);
    QVERIFY(dialog);
    QAbstractButton *ok = dialog->button(QMessageBox::Ok);
    QVERIFY(ok);
    const QPoint spot = ok->mapTo(f.window.get(), ok->rect().center());

    QTest::mouseClick(ok, Qt::LeftButton);
    BallSortGame *game = nullptr;
    QTRY_VERIFY((game = qobject_cast<BallSortGame *>(f.window->current_screen())));
    QTRY_VERIFY(!game->tube_views().isEmpty());
    // The second tap of the double tap, where the finger still is.
    now += 150;
    QWidget *under = f.window->childAt(spot);
    QVERIFY(under);
    QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFrom(f.window.get(), spot));
    QCOMPARE(game->selected_tube(), -1);
    QCOMPARE(f.service.count("POST", START), 1);
    QVERIFY(f.window->tap_guard().dropped() >= 1);

}

QTEST_MAIN(TestDoubleTap)
#include "test_double_tap.moc"
