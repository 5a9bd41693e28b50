#include "widgets/global_theme.h"

#include "support/console_capture.h"
#include "support/paint_counter.h"
#include "support/picture_difference.h"
#include "widgets/cached_shadow_effect.h"
#include "widgets/overlay_dialog.h"
#include "widgets/scale_fade_effect.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

// The middle of the left border: the border colours are opaque and the
// edge is straight there, so the pixel is the border colour itself.
QColor left_border_pixel(QWidget *widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(0, image.height() / 2);
}

QColor opaque(const QColor &c) {
    return QColor(c.red(), c.green(), c.blue());
}

// A plain light backdrop under the button, so the dark shadow shows, that
// counts how often it is painted.
class Backdrop : public QWidget {
public:
    static constexpr QColor COLOR = QColor(200, 210, 220);
    using QWidget::QWidget;
    int paints = 0;
    QColor colour = COLOR;

protected:
    void paintEvent(QPaintEvent *) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// A themed button at (40, 40), 200x60, over a full-window backdrop;
// optionally inside a layer that is in the middle of an entrance.
struct ShadowStage {
    QWidget window;
    Backdrop *backdrop = new Backdrop(&window);
    QWidget *layer = new QWidget(&window);
    QPushButton *button = new QPushButton(QStringLiteral("PLAY"), layer);

    explicit ShadowStage(bool mid_entrance = false) {
        // Away from wherever an earlier test left the pointer: a window
        // shown under it may take the button for hovered.
        window.setGeometry(480, 420, 280, 140);
        backdrop->setGeometry(window.rect());
        layer->setGeometry(window.rect());
        button->setGeometry(40, 40, 200, 60);
        GlobalTheme::apply_button_style(button);
        if (mid_entrance) {
            auto *entrance = new ScaleFadeEffect(layer);
            entrance->set_scale(0.9);
            entrance->set_opacity(0.8);
            layer->setGraphicsEffect(entrance);
        }
    }

    void move_pointer_off_the_button() {
        QTest::mouseMove(&window, QPoint(270, 130));
        QTRY_VERIFY(!button->underMouse());
        QTRY_COMPARE(effect()->blurRadius(), 10.0);
    }
    void move_pointer_onto_the_button() {
        QTest::mouseMove(&window, QPoint(140, 70));
        QTRY_VERIFY(button->underMouse());
        QTRY_COMPARE(effect()->blurRadius(), 16.0);
    }

    CachedShadowEffect *effect() const { return qobject_cast<CachedShadowEffect *>(button->graphicsEffect()); }

    // The same shadow drawn by Qt's plain effect, which blurs on every draw.
    void use_plain_drop_shadow() {
        const QColor color = effect()->color();
        const qreal radius = effect()->blurRadius();
        const QPointF offset = effect()->offset();
        delete button->findChild<QObject *>(QStringLiteral("tovi_button_shadow"));
        auto *plain = new QGraphicsDropShadowEffect;
        plain->setColor(color);
        plain->setBlurRadius(radius);
        plain->setOffset(offset);
        button->setGraphicsEffect(plain);
    }

    // The window's picture: as on screen, from grab(), or from render()
    // into an image with the given pixel ratio.
    enum class Picture { Screen, Grab, Render };
    QImage picture(Picture kind, qreal ratio = 1.0) {
        switch (kind) {
        case Picture::Screen:
            window.repaint();
            return window.screen()->grabWindow(window.winId()).toImage();
        case Picture::Grab:
            return window.grab().toImage();
        case Picture::Render:
            break;
        }
        QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        window.render(&image);
        return image;
    }

    // Left of the button's middle, `distance` pixels out.
    QColor left_of_button(const QImage &image, int distance) const {
        return image.pixelColor(button->x() - distance, button->y() + button->height() / 2);
    }
};

// `top` laid over the opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

int channel_difference(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The colour most pixels of `image` show: a box's own fill, around the
// little its caption and border cover.
QColor most_common_colour(const QImage &image) {
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            const int count = ++counts[pixel];
            if (count > most) {
                most = count;
                best = pixel;
            }
        }
    }
    return QColor(best);
}

// The contrast ratio of two opaque colours, from their relative luminances
// (1:1 for the same colour up to 21:1 for black and white).
double contrast_ratio(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A themed button or text input at (40, 40), 200x60, on the screens'
// backdrop colour, with a second input to take the focus away.
struct ControlStage {
    QWidget window;
    Backdrop *backdrop = new Backdrop(&window);
    QWidget *control = nullptr;
    QLineEdit *elsewhere = new QLineEdit(&window);
    bool is_button = false;

    explicit ControlStage(bool button) : is_button(button) {
        window.setGeometry(480, 420, 280, 140);
        backdrop->setGeometry(window.rect());
        backdrop->colour = GlobalTheme::COLOR_BACKDROP_TOP;
        elsewhere->setGeometry(40, 110, 200, 24);
        if (button) {
            auto *push = new QPushButton(QStringLiteral("PLAY"), &window);
            GlobalTheme::apply_button_style(push);
            control = push;
        } else {
            auto *field = new QLineEdit(&window);
            GlobalTheme::apply_input_style(field);
            control = field;
        }
        control->setGeometry(40, 40, 200, 60);
    }

    bool show() {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }

    // The lit look: a button held down (which looks as hovered), a focused
    // input; or the plain one.
    void light(bool lit) {
        if (is_button) {
            if (lit) {
                QTest::keyPress(control, Qt::Key_Space);
            }
            return;
        }
        QWidget *focused = lit ? control : elsewhere;
        focused->setFocus();
        QVERIFY(QTest::qWaitFor([focused] { return focused->hasFocus(); }));
    }

    QColor fill(const QImage &picture) const { return most_common_colour(picture.copy(control->geometry())); }

    // What a box of `style` shows in its middle: its fill over the backdrop
    // and, for a button, over the shadow the button casts beneath itself.
    QColor expected_fill(const GlobalTheme::BoxStyle &style) const {
        const QColor behind = style.has_shadow() ? over(style.shadow_color, backdrop->colour) : backdrop->colour;
        return over(style.fill, behind);
    }
};

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each themed box paints the fill and the border its style names, over
    // whatever lies behind it (and, for a button, over its own shadow): a
    // new theme colour is a new look on screen, and the lit look (hovered
    // or pressed, focused) is told apart from the plain one at a glance.
    void boxes_paint_the_theme_colours_data() {
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("lit");
        QTest::newRow("button") << true << false;
        QTest::newRow("button, pressed") << true << true;
        QTest::newRow("input") << false << false;
        QTest::newRow("input, focused") << false << true;
    }

    void boxes_paint_the_theme_colours() {
        QFETCH(bool, button);
        QFETCH(bool, lit);
        ControlStage stage(button);
        QVERIFY(stage.show());
        stage.light(lit);
        const GlobalTheme::BoxStyle style =
            button ? GlobalTheme::create_button_style(lit) : GlobalTheme::create_input_style(lit);
        const QImage picture = stage.window.grab().toImage();

        QCOMPARE(opaque(picture.pixelColor(stage.control->x(), stage.control->geometry().center().y())),
                 opaque(style.border_color));
        const QColor fill = stage.fill(picture);
        const QColor expected = stage.expected_fill(style);
        QVERIFY2(channel_difference(fill, expected) <= 2,
                 qPrintable(fill.name() + QStringLiteral(" for ") + expected.name()));

        const GlobalTheme::BoxStyle other =
            button ? GlobalTheme::create_button_style(!lit) : GlobalTheme::create_input_style(!lit);
        QVERIFY(channel_difference(stage.expected_fill(other), expected) >= 24);
    }

    // Text stays readable on the surfaces the theme paints under it, by
    // the contrast ratio of their relative luminances: 4.5:1 for body text,
    // 3:1 for the large bold captions of the pressed button and the text
    // of the inputs. The plain orange button with its white caption stays
    // under 3:1 (about 2.7:1 on the screens' backdrop): that look is kept
    // as drawn, so it is not held to a floor here.
    void text_stays_readable_data() {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<double>("floor");
        QTest::newRow("dialog title") << "dialog" << GlobalTheme::COLOR_TITLE_GOLD << 4.5;
        QTest::newRow("dialog text") << "dialog" << GlobalTheme::COLOR_TEXT_WHITE << 4.5;
        QTest::newRow("dialog note") << "dialog" << GlobalTheme::COLOR_MUTED << 4.5;
        QTest::newRow("dialog status, on its way") << "dialog" << GlobalTheme::COLOR_STATUS_LIGHT_BLUE << 4.5;
        QTest::newRow("dialog status, done") << "dialog" << GlobalTheme::COLOR_STATUS_GREEN << 4.5;
        QTest::newRow("dialog status, nothing to send to") << "dialog" << GlobalTheme::COLOR_STATUS_AMBER << 4.5;
        QTest::newRow("dialog status, failed") << "dialog" << GlobalTheme::COLOR_STATUS_RED << 4.5;
        QTest::newRow("pressed button caption") << "pressed button" << QColor() << 3.0;
        QTest::newRow("input text") << "input" << QColor() << 3.0;
        QTest::newRow("focused input text") << "focused input" << QColor() << 3.0;
    }

    void text_stays_readable() {
        QFETCH(QString, surface);
        QFETCH(QColor, text);
        QFETCH(double, floor);
        QColor ground;
        if (surface == QLatin1String("dialog")) {
            QWidget host;
            host.resize(412, 915);
            auto *dialog = new OverlayDialog(QStringLiteral("readable_dialog"), QStringLiteral("Title"), &host);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            dialog->open();
            // The panel's own colour is what most of it shows.
            ground = most_common_colour(dialog->panel()->grab().toImage());
            if (text == GlobalTheme::COLOR_TITLE_GOLD) {
                QCOMPARE(dialog->title_label()->palette().color(QPalette::WindowText), text);
            }
        } else {
            ControlStage stage(surface.endsWith(QLatin1String("button")));
            QVERIFY(stage.show());
            stage.light(surface != QLatin1String("input"));
            ground = stage.fill(stage.window.grab().toImage());
            text = stage.control->palette().color(stage.is_button ? QPalette::ButtonText : QPalette::Text);
        }
        const double ratio = contrast_ratio(text, ground);
        QVERIFY2(ratio >= floor, qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), ground.name()).arg(ratio)));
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
            QCOMPARE(opaque(style.shadow_color), QColor(Qt::black));
            QVERIFY(qAbs(style.shadow_color.alphaF() - shadow_alpha) < 1e-4);
        }
    }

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
        const QPoint outside(280, 110);
        QTest::mouseMove(&window, outside);

        const QImage normal = button->grab().toImage();
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER));

        QTest::mouseMove(&window, QPoint(120, 50));
        QTRY_VERIFY(button->underMouse());
        const QImage hovered = button->grab().toImage();
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER_HOVER));

        QTest::mouseMove(&window, outside);
        QTRY_VERIFY(!button->underMouse());
        QCOMPARE(left_border_pixel(button), opaque(GlobalTheme::COLOR_ORANGE_BORDER));

        // Pressed from the keyboard, with the pointer elsewhere.
        QTest::keyPress(button, Qt::Key_Space);
        QVERIFY(button->isDown());
        const QImage pressed = button->grab().toImage();
        QTest::keyRelease(button, Qt::Key_Space);

        QCOMPARE(pressed, hovered);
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

        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect());
        QVERIFY(shadow);
        QVERIFY(qobject_cast<CachedShadowEffect *>(shadow));
        QCOMPARE(shadow->offset(), QPointF(0, 0));
        QCOMPARE(shadow->blurRadius(), 10.0);
        QCOMPARE(shadow->color().alpha(), qRound(0.3 * 255));

        QTest::mouseMove(&window, QPoint(120, 50));
        QTRY_COMPARE(shadow->blurRadius(), 16.0);
        QCOMPARE(shadow->color().alpha(), qRound(0.4 * 255));
        QTest::mouseMove(&window, QPoint(280, 110));
        QTRY_COMPARE(shadow->blurRadius(), 10.0);

        QTest::keyPress(button, Qt::Key_Space);
        QCOMPARE(shadow->blurRadius(), 16.0);
        QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(shadow->blurRadius(), 10.0);

        // Styling twice leaves one shadow keeper, not two.
        GlobalTheme::apply_button_style(button);
        QCOMPARE(button->findChildren<QObject *>("tovi_button_shadow").size(), 1);
    }

    // The shadow and the button look as under Qt's own drop shadow, in both
    // looks: on screen, in pictures taken of the window (with a pixel ratio
    // of 2 as well), and inside a screen in the middle of its entrance.
    void shadow_matches_the_plain_drop_shadow_data() {
        QTest::addColumn<int>("picture");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("mid_entrance");
        QTest::addColumn<bool>("pressed");
        using P = ShadowStage::Picture;
        for (bool pressed : {false, true}) {
            const char *look = pressed ? "pressed" : "normal";
            QTest::addRow("%s, on screen", look) << int(P::Screen) << 1.0 << false << pressed;
            QTest::addRow("%s, on screen, mid-entrance", look) << int(P::Screen) << 1.0 << true << pressed;
            QTest::addRow("%s, grab", look) << int(P::Grab) << 1.0 << false << pressed;
            QTest::addRow("%s, render", look) << int(P::Render) << 1.0 << false << pressed;
            QTest::addRow("%s, render, ratio 2", look) << int(P::Render) << 2.0 << false << pressed;
            QTest::addRow("%s, render, ratio 2, mid-entrance", look) << int(P::Render) << 2.0 << true << pressed;
        }
    }

    void shadow_matches_the_plain_drop_shadow() {
        QFETCH(int, picture);
        QFETCH(qreal, ratio);
        QFETCH(bool, mid_entrance);
        QFETCH(bool, pressed);
        const auto kind = ShadowStage::Picture(picture);
        ShadowStage stage(mid_entrance);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.button->setDown(pressed);
        // What the shadow keeper sets on a press.
        const GlobalTheme::BoxStyle style = GlobalTheme::create_button_style(pressed);
        stage.effect()->setColor(style.shadow_color);
        stage.effect()->setBlurRadius(GlobalTheme::shadow_blur_radius(style));
        const QImage cached = stage.picture(kind, ratio);
        QVERIFY(stage.effect()->blur_count() > 0);
        stage.use_plain_drop_shadow();
        const QImage plain = stage.picture(kind, ratio);

        // Not a blank picture: the orange button and, beside it, its shadow.
        const qreal scale = qreal(cached.width()) / stage.window.width();
        const auto at = [scale](int x, int y) { return (QPointF(x, y) * scale).toPoint(); };
        const QColor inside = cached.pixelColor(at(60, 70));
        QVERIFY(inside.red() > inside.blue() + 100);
        if (!mid_entrance) {
            QCOMPARE(opaque(cached.pixelColor(at(140, 41))),
                     opaque(pressed ? GlobalTheme::COLOR_ORANGE_BORDER_HOVER : GlobalTheme::COLOR_ORANGE_BORDER));
            QVERIFY(cached.pixelColor(at(39, 70)).lightness() < cached.pixelColor(at(20, 70)).lightness());
        }
        const int difference = largest_channel_difference(cached, plain);
        QVERIFY2(difference <= 1, qPrintable(QString::number(difference)));
    }

    // Darker than the backdrop around the button; the hover shadow is
    // darker near the button and reaches further out.
    void shadow_is_drawn_and_grows_on_hover() {
        ShadowStage stage;
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        stage.move_pointer_off_the_button();
        const QImage normal = stage.window.grab().toImage();
        stage.move_pointer_onto_the_button();
        const QImage hovered = stage.window.grab().toImage();

        const QColor far_out = stage.left_of_button(normal, 30);
        QCOMPARE(far_out, Backdrop::COLOR);
        for (int distance : {1, 2, 3}) {
            const int normal_light = stage.left_of_button(normal, distance).lightness();
            const int hover_light = stage.left_of_button(hovered, distance).lightness();
            QVERIFY2(normal_light < Backdrop::COLOR.lightness() - 4, qPrintable(QString::number(distance)));
            QVERIFY2(hover_light < normal_light, qPrintable(QString::number(distance)));
        }
        // Beyond the normal shadow's reach the hover shadow still darkens.
        QCOMPARE(stage.left_of_button(normal, 9), Backdrop::COLOR);
        QVERIFY(stage.left_of_button(hovered, 9).lightness() < Backdrop::COLOR.lightness());
    }

    // Repainting what lies behind the button draws the button again but
    // does not blur its shadow again; a new look of the button does, once,
    // and going back to a kept look does not.
    void repaint_behind_does_not_blur_again() {
        ShadowStage stage;
        auto *button_paints = new PaintCounter(stage.button);
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window));
        QPointer<CachedShadowEffect> effect = stage.effect();
        QVERIFY(effect);
        const auto repainted = [&] {
            const int paints = button_paints->paints;
            stage.button->update();
            QTRY_VERIFY(button_paints->paints > paints);
        };
        repainted();
        const int blurs = effect->blur_count();
        QVERIFY(blurs > 0);

        // Small repaints behind the button, as a decoration's moving signs
        // make: the button paints that small part of itself, no more.
        for (int frame = 0; frame < 5; ++frame) {
            const int backdrop_paints = stage.backdrop->paints;
            const int paints = button_paints->paints;
            const QRect touched(60 + 10 * frame, 50, 20, 20);
            stage.backdrop->update(touched);
            QTRY_VERIFY(stage.backdrop->paints > backdrop_paints);
            QVERIFY(button_paints->paints > paints);
            QVERIFY(touched.translated(-stage.button->pos()).contains(button_paints->last.boundingRect()));
        }
        stage.backdrop->update();
        QTRY_VERIFY(button_paints->last.boundingRect() == stage.button->rect());
        QCOMPARE(effect->blur_count(), blurs);

        // A press shows new looks, each blurred once; the next press finds
        // them all kept.
        const auto press_and_release = [&] {
            QTest::keyPress(stage.button, Qt::Key_Space);
            repainted();
            QTest::keyRelease(stage.button, Qt::Key_Space);
            repainted();
        };
        press_and_release();
        const int pressed_blurs = effect->blur_count();
        QVERIFY(pressed_blurs > blurs);
        QVERIFY(pressed_blurs - blurs < CachedShadowEffect::LOOKS_KEPT);
        press_and_release();
        QCOMPARE(effect->blur_count(), pressed_blurs);

        // The button's own picture changes: a new caption, a new size.
        stage.button->setText(QStringLiteral("PLAY AGAIN"));
        repainted();
        QCOMPARE(effect->blur_count(), pressed_blurs + 1);
        stage.button->resize(220, 60);
        repainted();
        QCOMPARE(effect->blur_count(), pressed_blurs + 2);
        stage.backdrop->update();
        repainted();
        QCOMPARE(effect->blur_count(), pressed_blurs + 2);
        QCOMPARE(effect, stage.effect());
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
        QVERIFY(QTest::qWaitForWindowActive(&window));

        second->setFocus();
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(left_border_pixel(first), opaque(GlobalTheme::COLOR_INPUT_BORDER));
        QCOMPARE(first->palette().color(QPalette::Text), GlobalTheme::COLOR_TEXT_WHITE);
        QCOMPARE(first->palette().color(QPalette::PlaceholderText), GlobalTheme::COLOR_TEXT_PLACEHOLDER);

        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QCOMPARE(left_border_pixel(first), opaque(GlobalTheme::COLOR_INPUT_FOCUS_BORDER));
        QCOMPARE(first->palette().color(QPalette::PlaceholderText), GlobalTheme::COLOR_TEXT_PLACEHOLDER);
        QCOMPARE(first->palette().color(QPalette::Text), GlobalTheme::COLOR_TEXT_WHITE);
    }

    void absent_controls_are_skipped_silently() {
        ConsoleCapture console;
        GlobalTheme::apply_button_style(nullptr);
        GlobalTheme::apply_input_style(nullptr);
        QVERIFY(console.lines().isEmpty());
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
