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
#include <QtTest>

#include <functional>

namespace {

// Taps at a widget's middle, as the window delivers them.
void taps(QWidget *target, int count) {
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 1) {
            QTest::mouseDClick(target, Qt::LeftButton);
        } else {
            QTest::mouseClick(target, Qt::LeftButton);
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

Case login_case() {
    return {[](AppFixture &f) -> QWidget * {
                f.service.route("POST", "/api/v1/login", FakeReply::held());
                QWidget *screen = f.open(QStringLiteral("screen/loginPage"));
                screen->findChild<QLineEdit *>(QStringLiteral("identifier_field"))->setText(QStringLiteral("a@b.ht"));
                screen->findChild<QLineEdit *>(QStringLiteral("password_field"))->setText(QStringLiteral("secret"));
                return screen->findChild<QPushButton *>(QStringLiteral("login_button"));
            },
            "POST", "/api/v1/login"};
}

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
}

void TestDoubleTap::sends_once() {
    QFETCH(int, which);
    QFETCH(int, count);
    (void)which;
    const Case c = login_case();
    AppFixture f;
    QVERIFY(f.ok());
    f.window->resize(412, 915);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QWidget *button = c.open(f);
    QVERIFY(button);
    const int before = f.service.count(c.method, c.path);
    QTRY_VERIFY(button->isEnabled());
    taps(button, count);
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
    f.window->tap_guard().set_clock([&now] { return now; });
    f.window->tap_guard().set_interval_ms(400);
    f.window->resize(412, 915);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.service.route("GET", "/api/v1/play-prices", FakeReply::json(stakes()));
    f.service.route("POST", START,
                    FakeReply::json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game_id"), 5},
                                                {QStringLiteral("level"), 1}, {QStringLiteral("matched"), true}}));
    f.service.route("GET", "/api/v1/ball-sort/game/5/board",
                    FakeReply::json(game_reply_json(game_json({{0, 0, 1, 1}, {1, 1, 0, 0}, {}}, false, 1))));
    QWidget *stakes_screen = f.open(QStringLiteral("screen/ball_sort_before_play"));
    QPushButton *stake = nullptr;
    QTRY_VERIFY((stake = qobject_cast<QPushButton *>(visible_child(stakes_screen, QStringLiteral("stake_button")))));
    stake->click();
    QMessageBox *dialog = nullptr;
    QTRY_VERIFY((dialog = qobject_cast<QMessageBox *>(visible_child(stakes_screen, QStringLiteral("stake_confirm_dialog")))));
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
