/*
 * Compares pictures of themed buttons in pairs, drawn side by side over the same vertical
 * gradient, and lets a colour channel of theirs differ by at most one. Three of the tests dress a
 * plain QPushButton and a CachedFaceButton alike in a Stage, change both in the same way, then cut
 * the two boxes out of a grab of the window. Whether a repaint reused the face is told by two
 * counts, the backdrop's paints and the button's face_draws(). The remaining test sets buttons
 * with sheets of their own against buttons styled through their parent.
 */
#include "widgets/cached_face_button.h"
#include "widgets/global_theme.h"
#include "widgets/screen_kit.h"

#include "support/picture_difference.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace {

// A backdrop with something to blend over (a gradient, not one colour),
// that counts its paints.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        QPainter painter(this);
        QLinearGradient sky(0, 0, 0, height());  // the same behind both, side by side
        sky.setColorAt(0, QColor(38, 20, 84));
        sky.setColorAt(1, QColor(200, 120, 40));
        painter.fillRect(rect(), sky);
    }
};

// Two themed buttons (the shared rounded box, its states and shadow) on one
// backdrop: the plain one as the style paints it, and the one painted from
// its kept face.
struct Stage {
    // The window owns the rest: destroying it deletes the backdrop and, through that, both
    // buttons. It has to stay the first member, since the ones below are built from it in order.
    QWidget window;
    Backdrop *backdrop = new Backdrop(&window);
    QPushButton *plain = new QPushButton(QStringLiteral("START GAME"), backdrop);
    CachedFaceButton *kept = new CachedFaceButton(QStringLiteral("START GAME"), backdrop);

    QList<QPushButton *> both() const { return {plain, kept}; }

    // Leaves 20 pixels around and between the buttons: for 300x48 the window is 660x88, the plain
    // button starts at x 20 and the kept one at 340. Both sit at the same y, so the gradient
    // behind them matches.
    explicit Stage(QSize button_size) {
        window.setGeometry(480, 420, 2 * button_size.width() + 60, button_size.height() + 40);
        backdrop->setGeometry(window.rect());
        plain->setGeometry(QRect(QPoint(20, 20), button_size));
        kept->setGeometry(QRect(QPoint(40 + button_size.width(), 20), button_size));
        for (QPushButton *button : both()) {
            button->setFont(screen_kit::pixel_font(button_size.height() / 3, true));
            GlobalTheme::apply_button_style(button);
            // setStyleSheet() replaces the whole sheet, so the current one is read back and the
            // disabled rule added at its end. That is why this follows the theme call.
            button->setStyleSheet(button->styleSheet() + screen_kit::disabled_rule());
        }
    }

    // Each button's box on the backdrop, as the window shows them.
    std::pair<QImage, QImage> pictures() {
        // A grab renders the window even if it was never shown. The buttons' geometry is relative
        // to the backdrop, which fills the window from its origin, so it fits the window's picture
        // too.
        const QImage whole = window.grab().toImage();
        return {whole.copy(plain->geometry()), whole.copy(kept->geometry())};
    }
};

}  // namespace

class TestThemedFace : public QObject {
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at separate test folders, so lookups through it do not reach
    // the user's real settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Crosses two sizes with five states into ten rows, named like "hovered 300x48".
    void looks_as_the_style_paints_it_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("state");
        for (const QSize size : {QSize(300, 48), QSize(620, 84)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            for (const char *state : {"resting", "hovered", "pressed", "disabled", "default"}) {
                QTest::newRow(qPrintable(QLatin1String(state) + at)) << size << QString::fromLatin1(state);
            }
        }
    }

    // Over a gradient, in every look a menu button takes, the kept face
    // leaves the pixels the style leaves when it paints the button itself.
    void looks_as_the_style_paints_it() {
        QFETCH(QSize, size);
        QFETCH(QString, state);
        Stage stage(size);
        // No branch matches "resting", so that row compares the buttons as the Stage made them.
        for (QPushButton *button : stage.both()) {
            if (state == QLatin1String("hovered")) {
                // The style option takes its hover state from this attribute, so no real pointer
                // has to move over the window.
                button->setAttribute(Qt::WA_UnderMouse, true);
            } else if (state == QLatin1String("pressed")) {
                button->setDown(true);
            } else if (state == QLatin1String("disabled")) {
                button->setEnabled(false);
            } else if (state == QLatin1String("default")) {
                button->setDefault(true);
            }
        }
        const auto [plain, kept] = stage.pictures();
        const int most = largest_channel_difference(plain, kept);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("a channel %1 apart").arg(most)));
    }

    // Repaints behind a themed button (a decoration moving) copy its kept
    // face; a press draws the pressed look, and letting go the resting one.
    void repaints_behind_keep_the_face() {
        Stage stage(QSize(300, 60));
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(stage.kept->face_draws() > 0);
        const int made = stage.kept->face_draws();
        for (int frame = 0; frame < 6; ++frame) {
            const int paints = stage.backdrop->paints;
            // Marks a 24-pixel square of the backdrop under the button. Its offset runs from 10 to
            // 160 over the six frames, so it stays inside the 300-wide box.
            stage.backdrop->update(QRect(stage.kept->pos() + QPoint(10 + 30 * frame, 10), QSize(24, 24)));
            // Qt merges pending updates, so each frame waits for its paint; otherwise several
            // frames could end as one.
            QTRY_VERIFY(stage.backdrop->paints > paints);
        }
        stage.backdrop->update();
        QTRY_VERIFY(largest_channel_difference(stage.pictures().first, stage.pictures().second) <= 1);
        // Covers the six partial updates, the full one and the grabs in pictures(), which render
        // the button as well.
        QCOMPARE(stage.kept->face_draws(), made);

        for (QPushButton *button : stage.both()) {
            button->setDown(true);
        }
        QVERIFY(largest_channel_difference(stage.pictures().first, stage.pictures().second) <= 1);
        for (QPushButton *button : stage.both()) {
            button->setDown(false);
        }
        QVERIFY(largest_channel_difference(stage.pictures().first, stage.pictures().second) <= 1);
        // Asks only for some new drawing since the press; whether letting go reuses the first
        // resting face or draws another is left open.
        QVERIFY(stage.kept->face_draws() > made);
    }

    void shared_sheet_looks_as_own_sheets_data() {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("resting") << false;
        QTest::newRow("pressed") << true;
    }

    // Buttons styled by one sheet on the widget that holds them look as
    // buttons with sheets of their own, and a label beside them in that
    // widget keeps its own colour and font.
    void shared_sheet_looks_as_own_sheets() {
        QFETCH(bool, pressed);
        QWidget window;
        window.setGeometry(480, 420, 640, 200);
        auto *backdrop = new Backdrop(&window);
        backdrop->setGeometry(window.rect());
        QList<QWidget *> holders;
        QList<QPushButton *> buttons;
        QList<QLabel *> labels;
        // Side 0 gives each button its own sheet, side 1 styles both through their holder; the
        // rest is equal, 320 pixels apart.
        for (int side = 0; side < 2; ++side) {
            auto *holder = new QWidget(backdrop);
            holder->setGeometry(side * 320, 0, 320, 200);
            auto *label = new QLabel(QStringLiteral("Language:"), holder);
            label->setGeometry(20, 10, 200, 40);
            label->setFont(screen_kit::pixel_font(22, true));
            screen_kit::set_text_colour(label, QColor(255, 215, 64));
            auto *first = new CachedFaceButton(QStringLiteral("START GAME"), holder);
            auto *second = new CachedFaceButton(QStringLiteral("EXIT"), holder);
            first->setGeometry(20, 60, 280, 56);
            second->setGeometry(20, 130, 280, 56);
            for (QPushButton *button : {static_cast<QPushButton *>(first), static_cast<QPushButton *>(second)}) {
                button->setFont(screen_kit::pixel_font(20, true));
                button->setDown(pressed);
                if (side == 0) {
                    GlobalTheme::apply_button_style(button);
                }
                buttons.append(button);
            }
            if (side == 1) {
                // The null makes the call meet a gap in its list. The label already has its colour
                // and font, so a holder's sheet that reached it would show in the checks at the
                // end.
                GlobalTheme::apply_button_style_under(holder, {first, nullptr, second});
            }
            holders.append(holder);
            labels.append(label);
        }
        const QImage whole = window.grab().toImage();
        const auto part = [&whole](QWidget *widget) {
            // These widgets sit inside a holder, so geometry() would not do: the right EXIT is at
            // (20, 130) in its holder but at (340, 130) in the window.
            return whole.copy(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
        };
        // Four buttons give 2, so 0 is compared with 2 and 1 with 3, which relies on both sides
        // being appended in the same order.
        const int at = int(buttons.size() / 2);
        for (int i = 0; i < at; ++i) {
            const int most = largest_channel_difference(part(buttons[i]), part(buttons[at + i]));
            QVERIFY2(most <= 1, qPrintable(QStringLiteral("%1: a channel %2 apart").arg(buttons[i]->text()).arg(most)));
        }
        QCOMPARE(part(labels[1]), part(labels[0]));
        // Two labels spoilt in the same way would still match, so colour and font are also held
        // against the values set above.
        QCOMPARE(labels[1]->palette().color(QPalette::WindowText), QColor(255, 215, 64));
        QCOMPARE(labels[1]->font().pixelSize(), 22);
    }

    void changes_draw_a_new_face_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("caption") << QStringLiteral("caption");
        QTest::newRow("size") << QStringLiteral("size");
        QTest::newRow("font") << QStringLiteral("font");
        QTest::newRow("style sheet") << QStringLiteral("style sheet");
    }

    // Whatever changes what the button shows, the window shows it.
    void changes_draw_a_new_face() {
        QFETCH(QString, change);
        Stage stage(QSize(300, 60));
        // Grabbing paints the button, so the old look has been drawn before the change. Without
        // this, a face gone stale could not be noticed.
        const QImage before = stage.pictures().second;
        // These setters are not virtual and are called through QPushButton pointers, so the cached
        // button has to notice the change by itself.
        for (QPushButton *button : stage.both()) {
            if (change == QLatin1String("caption")) {
                button->setText(QStringLiteral("AJUSTES"));
            } else if (change == QLatin1String("size")) {
                button->resize(260, 70);
            } else if (change == QLatin1String("font")) {
                button->setFont(screen_kit::pixel_font(14, false));
            } else {
                button->setStyleSheet(button->styleSheet() +
                                      QStringLiteral("QAbstractButton { background-color: rgb(40, 160, 60); }"));
            }
        }
        const auto [plain, kept] = stage.pictures();
        // Catches a change that had no effect on either button, which the comparison with the
        // plain one would let pass.
        QVERIFY(kept != before);
        QCOMPARE(kept.size(), plain.size());
        const int most = largest_channel_difference(plain, kept);
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("a channel %1 apart").arg(most)));
    }
};

// Supplies main() with the application object widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestThemedFace)
#include "test_themed_face.moc"
