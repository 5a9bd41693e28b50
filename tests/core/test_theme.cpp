/*
 * Checks the theme's colours and box styles as plain values, then as they look on real widgets.
 * The value tests compare tables with the constants and with the styles built from them. The
 * widget tests show a window, move the pointer, the focus or a key, and read back rendered pixels,
 * palettes and the shadow effect. Pointer and focus changes arrive through the event loop, so
 * those tests wait for the new state before they look.
 */
#include "core/global_theme.h"

#include "support/console_capture.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The middle of the left border: the border colours are opaque and the
// edge is straight there, so the pixel is the border colour itself.
QColor left_border_pixel(QWidget *widget) {
    // Half the height keeps clear of the rounded corners: on a button 60 high with radius 20, row
    // 30 lies between the corner arcs. Column 0 is inside the border, which is 2 or 3 wide.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

// Drops the alpha and rounds each channel to 8 bits, the precision of a rendered pixel. QColor
// keeps 16 bits and compares them exactly: 0.9 is stored as about 58982, but a pixel value of 230
// as 59110, so the raw constant would not equal the pixel.
QColor opaque(const QColor &c) {
    return QColor(c.red(), c.green(), c.blue());
}

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void colours_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("a");
        QTest::newRow("CYAN") << GlobalTheme::COLOR_CYAN << 0.0 << 0.66 << 0.91 << 1.0;
        QTest::newRow("PURPLE_OVERLAY") << GlobalTheme::COLOR_PURPLE_OVERLAY << 0.45 << 0.13 << 0.72 << 0.85;
        QTest::newRow("ORANGE_BUTTON") << GlobalTheme::COLOR_ORANGE_BUTTON << 0.97 << 0.58 << 0.12 << 0.9;
        QTest::newRow("ORANGE_BUTTON_HOVER") << GlobalTheme::COLOR_ORANGE_BUTTON_HOVER << 0.99 << 0.42 << 0.21 << 0.95;
        QTest::newRow("ORANGE_BORDER") << GlobalTheme::COLOR_ORANGE_BORDER << 1.0 << 0.9 << 0.2 << 1.0;
        QTest::newRow("ORANGE_BORDER_HOVER") << GlobalTheme::COLOR_ORANGE_BORDER_HOVER << 1.0 << 0.8 << 0.0 << 1.0;
        QTest::newRow("PANEL_BG") << GlobalTheme::COLOR_PANEL_BG << 0.1 << 0.1 << 0.2 << 0.9;
        QTest::newRow("PANEL_SHADOW") << GlobalTheme::COLOR_PANEL_SHADOW << 0.0 << 0.0 << 0.0 << 0.5;
        QTest::newRow("TEXT_WHITE") << GlobalTheme::COLOR_TEXT_WHITE << 1.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("TEXT_LIGHT") << GlobalTheme::COLOR_TEXT_LIGHT << 0.8 << 0.8 << 1.0 << 1.0;
        QTest::newRow("TEXT_PLACEHOLDER") << GlobalTheme::COLOR_TEXT_PLACEHOLDER << 1.0 << 1.0 << 1.0 << 0.6;
        QTest::newRow("INPUT_BG") << GlobalTheme::COLOR_INPUT_BG << 0.97 << 0.58 << 0.12 << 0.8;
        QTest::newRow("INPUT_BORDER") << GlobalTheme::COLOR_INPUT_BORDER << 1.0 << 0.9 << 0.2 << 1.0;
        QTest::newRow("INPUT_FOCUS_BG") << GlobalTheme::COLOR_INPUT_FOCUS_BG << 0.99 << 0.42 << 0.21 << 0.9;
        QTest::newRow("INPUT_FOCUS_BORDER") << GlobalTheme::COLOR_INPUT_FOCUS_BORDER << 1.0 << 0.8 << 0.0 << 1.0;
    }

    void colours() {
        QFETCH(QColor, color);
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(double, a);
        // One step of QColor's 16-bit channels. Storing a fraction such as 0.66 rounds it to the
        // nearest step, so an exact comparison would fail.
        constexpr double EPS = 1.0 / 65535;
        QVERIFY(qAbs(color.redF() - r) <= EPS);
        QVERIFY(qAbs(color.greenF() - g) <= EPS);
        QVERIFY(qAbs(color.blueF() - b) <= EPS);
        QVERIFY(qAbs(color.alphaF() - a) <= EPS);
    }

    void box_styles_data() {
        QTest::addColumn<GlobalTheme::BoxStyle>("style");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<int>("border_width");
        QTest::addColumn<QColor>("border_color");
        QTest::addColumn<int>("radius");
        QTest::addColumn<double>("shadow_alpha");
        QTest::addColumn<int>("shadow_size");
        QTest::newRow("button") << GlobalTheme::create_button_style() << GlobalTheme::COLOR_ORANGE_BUTTON << 3
                                << GlobalTheme::COLOR_ORANGE_BORDER << 20 << 0.3 << 5;
        QTest::newRow("button hover") << GlobalTheme::create_button_style(true) << GlobalTheme::COLOR_ORANGE_BUTTON_HOVER
                                      << 3 << GlobalTheme::COLOR_ORANGE_BORDER_HOVER << 20 << 0.4 << 8;
        // Inputs have no shadow: a size of 0 means none, and the alpha in these rows is then not
        // looked at.
        QTest::newRow("input") << GlobalTheme::create_input_style() << GlobalTheme::COLOR_INPUT_BG << 2
                               << GlobalTheme::COLOR_INPUT_BORDER << 15 << 0.0 << 0;
        QTest::newRow("input focus") << GlobalTheme::create_input_style(true) << GlobalTheme::COLOR_INPUT_FOCUS_BG << 2
                                     << GlobalTheme::COLOR_INPUT_FOCUS_BORDER << 15 << 0.0 << 0;
    }

    void box_styles() {
        QFETCH(GlobalTheme::BoxStyle, style);
        QFETCH(QColor, fill);
        QFETCH(int, border_width);
        QFETCH(QColor, border_color);
        QFETCH(int, radius);
        QFETCH(double, shadow_alpha);
        QFETCH(int, shadow_size);
        QCOMPARE(style.fill, fill);
        QCOMPARE(style.border_width, border_width);
        QCOMPARE(style.border_color, border_color);
        QCOMPARE(style.corner_radius, radius);
        QCOMPARE(style.shadow_size, shadow_size);
        QCOMPARE(style.has_shadow(), shadow_size > 0);
        if (style.has_shadow()) {
            // The alpha is taken off first, so this compares the colour alone; the alpha follows
            // with its own tolerance.
            QCOMPARE(opaque(style.shadow_color), QColor(Qt::black));
            // Wide enough for 16-bit rounding but too narrow for 8-bit: 0.3 kept as 77/255 would
            // be 0.302 and fail.
            QVERIFY(qAbs(style.shadow_color.alphaF() - shadow_alpha) < 1e-4);
        }
    }

    // Pins the exact text of the style sheet. Fractions become the nearest value out of 255: 0.58
    // x 255 = 147.9 gives 148, and 0.12 x 255 = 30.6 gives 31. Cutting off instead of rounding
    // would give 147 and 30.
    void style_declarations_carry_the_values() {
        const QString css = GlobalTheme::style_declarations(GlobalTheme::create_button_style());
        QCOMPARE(css, QString("background-color: rgba(247, 148, 31, 230); border: 3px solid rgba(255, 230, 51, 255); "
                              "border-radius: 20px;"));
    }

    // The pressed look is the hover look, pixel for pixel, shadow included;
    // the normal look is not.
    void pressed_looks_like_hover() {
        QWidget window;
        window.resize(300, 120);
        auto *button = new QPushButton("PLAY", &window);
        button->setGeometry(20, 20, 200, 60);
        GlobalTheme::apply_button_style(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The button covers x 20 to 219 and y 20 to 79, so this point is in the window but off the
        // button. The point (120, 50) used further down is its middle.
        const QPoint outside(280, 110);
        // Moves the pointer away first, so that the normal picture is not taken in the hover look
        // by chance.
        QTest::mouseMove(&window, outside);

        const QImage normal = button->grab().toImage();
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER));

        QTest::mouseMove(&window, QPoint(120, 50));
        // The move reaches the button through the event loop, so the picture has to wait until the
        // button knows it is under the pointer.
        QTRY_VERIFY(button->underMouse());
        const QImage hovered = button->grab().toImage();
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER_HOVER));

        // The pointer must leave before the key is pressed; otherwise hovering alone would explain
        // the look, and the comparison would prove nothing about pressing.
        QTest::mouseMove(&window, outside);
        QTRY_VERIFY(!button->underMouse());
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER));

        // Pressed from the keyboard, with the pointer elsewhere.
        QTest::keyPress(button, Qt::Key_Space);
        QVERIFY(button->isDown());
        // Taken between key press and release, while the button is held down.
        const QImage pressed = button->grab().toImage();
        QTest::keyRelease(button, Qt::Key_Space);

        QCOMPARE(pressed, hovered);
        // Guards the comparison above, which would also hold if the style had no effect in any
        // state.
        QVERIFY(normal != hovered);
        QCOMPARE(button->palette().color(QPalette::ButtonText), GlobalTheme::COLOR_TEXT_WHITE);
    }

    void shadow_follows_hover_and_press() {
        QWidget window;
        window.resize(300, 120);
        auto *button = new QPushButton("OK", &window);
        button->setGeometry(20, 20, 200, 60);
        GlobalTheme::apply_button_style(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(280, 110));

        // This pointer is used to the end of the test, so the theme has to change the effect in
        // place. Setting a new effect on a widget deletes the old one and would leave the pointer
        // dangling.
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->offset(), QPointF(0, 0));
        // The blur radius is twice the shadow size of the style: 2 x 5 = 10 in the normal look and
        // 2 x 8 = 16 for hover and press.
        QCOMPARE(shadow->blurRadius(), 10.0);
        QCOMPARE(shadow->color().alpha(), qRound(0.3 * 255));

        QTest::mouseMove(&window, QPoint(120, 50));
        QTRY_COMPARE(shadow->blurRadius(), 16.0);
        QCOMPARE(shadow->color().alpha(), qRound(0.4 * 255));
        QTest::mouseMove(&window, QPoint(280, 110));
        QTRY_COMPARE(shadow->blurRadius(), 10.0);

        QTest::keyPress(button, Qt::Key_Space);
        // No waiting here: the shadow has to change while the key event is being handled, and
        // change back the same way on release.
        QCOMPARE(shadow->blurRadius(), 16.0);
        QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(shadow->blurRadius(), 10.0);

        // Styling twice leaves one shadow keeper, not two.
        GlobalTheme::apply_button_style(button);
        // The keeper is found by its object name, so that name must stay the same here and in the
        // theme.
        QCOMPARE(button->findChildren<QObject *>("tovi_button_shadow").size(), 1);
    }

    void input_looks() {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *second = new QLineEdit(&window);
        first->setPlaceholderText("✉️ Enter your email");
        layout->addWidget(first);
        layout->addWidget(second);
        GlobalTheme::apply_input_style(first);
        GlobalTheme::apply_input_style(second);
        window.resize(300, 120);
        window.show();
        // Active, not merely exposed as in the button tests, because a widget gets keyboard focus
        // only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Gives the focus to the other field, so that the first one is sure to show its normal
        // look.
        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(left_border_pixel(first), opaque(GlobalTheme::COLOR_INPUT_BORDER));
        QCOMPARE(first->palette().color(QPalette::Text), GlobalTheme::COLOR_TEXT_WHITE);
        QCOMPARE(first->palette().color(QPalette::PlaceholderText), GlobalTheme::COLOR_TEXT_PLACEHOLDER);

        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(left_border_pixel(first), opaque(GlobalTheme::COLOR_INPUT_FOCUS_BORDER));
        // Checked again with focus, because the focus look changes the fill and border and must
        // leave both text colours as they were.
        QCOMPARE(first->palette().color(QPalette::PlaceholderText), GlobalTheme::COLOR_TEXT_PLACEHOLDER);
        QCOMPARE(first->palette().color(QPalette::Text), GlobalTheme::COLOR_TEXT_WHITE);
    }

    // A null control must be passed over without a crash and without a message, so a caller may
    // hand over a control it does not have.
    void absent_controls_are_skipped_silently() {
        ConsoleCapture console;
        GlobalTheme::apply_button_style(nullptr);
        GlobalTheme::apply_input_style(nullptr);
        QVERIFY(console.lines().isEmpty());
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
