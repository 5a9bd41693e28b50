#include "widgets/cached_face_button.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include "support/paint_counter.h"
#include "support/picture_difference.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A stand-in for the moving decoration: two bands of colour and a bright
// square that the test moves, seen through the translucent tile above it.
// Plain fills, so that any piece of it drawn alone matches the whole.
class Sky : public QWidget {
public:
    QRect dot{30, 30, 24, 24};

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), height() / 2), QColor(48, 16, 96));
        painter.fillRect(QRect(0, height() / 2, width(), height() - height() / 2), QColor(8, 40, 24));
        painter.fillRect(dot, QColor(255, 210, 60));
    }
};

constexpr QSize STAGE(360, 150);
constexpr QRect PLACE(12, 20, 336, 104);

enum class Look { MenuTile, PlayTile, Filled };

QPushButton *make_tile(Look look, const QString &caption, QWidget *parent) {
    switch (look) {
    case Look::MenuTile:
        return screen_kit::tile_button(QStringLiteral("tile"), caption, GlobalTheme::COLOR_TILE,
                                       GlobalTheme::COLOR_TILE_BORDER, parent);
    case Look::PlayTile:
        return screen_kit::tile_button(QStringLiteral("tile"), caption, GlobalTheme::COLOR_PLAY_TILE,
                                       GlobalTheme::COLOR_PLAY_TILE_BORDER, parent);
    case Look::Filled: {
        auto *button = new CachedFaceButton(caption, parent);
        button->setFont(screen_kit::pixel_font(16, true));
        screen_kit::apply_filled_look(button, GlobalTheme::COLOR_GREEN_BUTTON, 18);
        return button;
    }
    }
    return nullptr;
}

// A plain button drawn as `like` is now: the same sheet, font, caption,
// size and state, painted by QPushButton itself.
QImage plain_picture(const QPushButton *like, const QRect &dot) {
    Sky sky;
    sky.dot = dot;
    sky.resize(STAGE);
    QPushButton plain(like->text(), &sky);
    plain.setStyleSheet(like->styleSheet());
    plain.setFont(like->font());
    plain.setGeometry(like->geometry());
    plain.setEnabled(like->isEnabled());
    plain.setDown(like->isDown());
    return sky.grab().toImage();
}

}  // namespace

class TestCachedFaceButton : public QObject {
    Q_OBJECT
private slots:
    // The kept face is the face the button's style draws: over the sky, a
    // tile looks as a plain button with the same style sheet does, at rest
    // and in the states the sheets give a look of their own. A face kept as
    // a picture and laid over the sky may round a blend by a level.
    void face_is_the_styles_face_data() {
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("own_look");  // the state looks unlike the tile at rest
        const int menu = int(Look::MenuTile);
        const int filled = int(Look::Filled);
        QTest::newRow("menu tile") << menu << QStringLiteral("💰  DEPOSIT") << false << true << false;
        QTest::newRow("menu tile, pressed") << menu << QStringLiteral("📜  HISTORY") << true << true << true;
        // The tiles have no look of their own when off (logging out turns
        // them all off): it must still be theirs.
        QTest::newRow("menu tile, off") << menu << QStringLiteral("💸  WITHDRAW") << false << false << false;
        QTest::newRow("play tile") << int(Look::PlayTile) << QStringLiteral("▶  PLAY") << false << true << false;
        QTest::newRow("play tile, pressed")
            << int(Look::PlayTile) << QStringLiteral("▶  PLAY") << true << true << true;
        QTest::newRow("play tile, caption wider than the tile")
            << int(Look::PlayTile) << QStringLiteral("▶  JOUER MAINTENANT À LA PARTIE") << false << true << false;
        QTest::newRow("filled button") << filled << QStringLiteral("🕹 RECENT GAMES") << false << true << false;
        QTest::newRow("filled button, pressed") << filled << QStringLiteral("🕹 RECENT GAMES") << true << true
                                                << false;
    }

    void face_is_the_styles_face() {
        QFETCH(int, look);
        QFETCH(QString, caption);
        QFETCH(bool, pressed);
        QFETCH(bool, enabled);
        QFETCH(bool, own_look);
        Sky sky;
        sky.resize(STAGE);
        QPushButton *tile = make_tile(Look(look), caption, &sky);
        QVERIFY(qobject_cast<CachedFaceButton *>(tile));
        tile->setGeometry(PLACE);
        tile->setDown(pressed);
        tile->setEnabled(enabled);

        const QImage kept = sky.grab().toImage();
        QVERIFY(largest_channel_difference(kept, plain_picture(tile, sky.dot), false) <= 1);
        tile->setDown(false);
        tile->setEnabled(true);
        const int from_rest = largest_channel_difference(sky.grab().toImage(), kept, false);
        QVERIFY2(own_look ? from_rest > 8 : from_rest <= 1, qPrintable(QString::number(from_rest)));
    }

    // On a shown window: the sky moving behind the tile repaints parts of
    // it from the kept face, and what the window shows is the whole scene
    // drawn afresh; a new caption (the player switched languages), a press,
    // a mouse over it, the tile turned off, a new sheet or a new size show
    // at the next paint, each the plain button's face.
    void face_follows_every_change() {
        Sky sky;
        sky.resize(STAGE);
        auto *tile = qobject_cast<CachedFaceButton *>(make_tile(Look::MenuTile, QStringLiteral("💰  DEPOSIT"), &sky));
        QVERIFY(tile);
        tile->setGeometry(PLACE);
        PaintCounter counter;
        tile->installEventFilter(&counter);
        sky.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sky));
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, 10000);

        const auto shown = [&sky] {
            return sky.screen()->grabWindow(sky.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto settled = [&] {
            const int before = counter.paints;
            return QTest::qWaitFor([&] { return counter.paints > before; }, 10000);
        };
        const auto matches_plain = [&] {
            const QImage now = shown();
            const int difference = largest_channel_difference(now, plain_picture(tile, sky.dot), false);
            if (difference > 1) {
                qWarning("differs from the plain button by %d", difference);
            }
            return difference <= 1;
        };

        // The dot moves twice in one frame behind the tile, far apart, so
        // the tile is asked for two separate pieces.
        const int draws = tile->face_draws();
        for (const QPoint &to : {QPoint(60, 50), QPoint(280, 90), QPoint(150, 70)}) {
            const QRect was = sky.dot;
            sky.dot.moveTopLeft(to);
            sky.update(was.adjusted(-1, -1, 1, 1));
            sky.update(sky.dot.adjusted(-1, -1, 1, 1));
            sky.update(QRect(300, 30, 6, 6));
            QVERIFY(settled());
            const QImage by_frames = shown();
            sky.repaint();
            QCOMPARE(by_frames, shown());
        }
        QCOMPARE(tile->face_draws(), draws);
        QVERIFY(matches_plain());

        tile->setText(QStringLiteral("💰  DÉPÔT"));
        QVERIFY(settled());
        QVERIFY(matches_plain());
        tile->setDown(true);
        QVERIFY(settled());
        QVERIFY(matches_plain());
        const QImage pressed = shown();
        tile->setDown(false);
        QVERIFY(settled());
        const QImage at_rest = shown();
        // Under a mouse the sheet gives the tile its pressed fill.
        QTest::mouseMove(tile, tile->rect().center());
        QVERIFY(settled());
        QCOMPARE(shown(), pressed);
        QTest::mouseMove(&sky, QPoint(2, 2));
        QVERIFY(settled());
        QCOMPARE(shown(), at_rest);
        tile->setEnabled(false);
        QVERIFY(settled());
        QVERIFY(matches_plain());
        tile->setEnabled(true);
        tile->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(10, 120, 60, 200);"
                                           " border: 2px solid white; border-radius: 10px; color: yellow; }"));
        QVERIFY(settled());
        QVERIFY(matches_plain());
        tile->setGeometry(PLACE.adjusted(20, 10, -20, -10));
        QVERIFY(settled());
        QVERIFY(matches_plain());
    }

    // A panel draws the box its sheet gives it as a styled-background
    // widget does, over the sky, then copies it as the sky moves behind it,
    // and draws it again for a new size or a new sheet.
    void panel_is_the_styled_background() {
        const QString bar = QStringLiteral("#bar { background-color: rgba(10, 6, 30, 170);"
                                           " border: 2px solid rgba(0, 168, 232, 160); border-radius: 20px; }");
        const auto plain_panel = [](const QString &sheet, const QRect &place, const QRect &dot) {
            Sky sky;
            sky.dot = dot;
            sky.resize(STAGE);
            QWidget plain(&sky);
            plain.setObjectName(QStringLiteral("bar"));
            plain.setAttribute(Qt::WA_StyledBackground);
            plain.setStyleSheet(sheet);
            plain.setGeometry(place);
            return sky.grab().toImage();
        };
        Sky sky;
        sky.resize(STAGE);
        auto *panel = new CachedStyledPanel(&sky);
        panel->setObjectName(QStringLiteral("bar"));
        panel->setStyleSheet(bar);
        panel->setGeometry(PLACE);
        QVERIFY(largest_channel_difference(sky.grab().toImage(), plain_panel(bar, PLACE, sky.dot), false) <= 1);
        const int draws = panel->background_draws();
        for (const QPoint &to : {QPoint(60, 50), QPoint(280, 90)}) {
            sky.dot.moveTopLeft(to);
            QVERIFY(largest_channel_difference(sky.grab().toImage(), plain_panel(bar, PLACE, sky.dot), false) <= 1);
        }
        QCOMPARE(panel->background_draws(), draws);

        const QRect smaller = PLACE.adjusted(30, 10, -30, -10);
        panel->setGeometry(smaller);
        QVERIFY(largest_channel_difference(sky.grab().toImage(), plain_panel(bar, smaller, sky.dot), false) <= 1);
        const QString square = QStringLiteral("#bar { background-color: rgb(20, 90, 160); border: 3px solid white; }");
        panel->setStyleSheet(square);
        QVERIFY(largest_channel_difference(sky.grab().toImage(), plain_panel(square, smaller, sky.dot), false) <= 1);
    }

    // Still a button: one click, one signal; the space bar presses it when
    // it has the focus; a screen reader reads its caption.
    void behaves_as_a_button() {
        Sky sky;
        sky.resize(STAGE);
        QPushButton *tile = make_tile(Look::MenuTile, QStringLiteral("📜  HISTORY"), &sky);
        tile->setGeometry(PLACE);
        sky.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sky));
        QSignalSpy clicked(tile, &QPushButton::clicked);
        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);

        sky.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&sky));
        tile->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(tile->hasFocus(), 10000);
        QTest::keyClick(tile, Qt::Key_Space);
        QCOMPARE(clicked.size(), 2);

        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::Button);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("📜  HISTORY"));
    }
};

QTEST_MAIN(TestCachedFaceButton)
#include "test_cached_face_button.moc"
