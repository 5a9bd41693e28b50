#include "widgets/cached_shadow_effect.h"
#include "widgets/global_theme.h"
#include "widgets/page_animator.h"
#include "widgets/scale_fade_effect.h"

#include <QAbstractAnimation>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantAnimation>
#include <QtTest>
#include <QScreen>

#include <memory>

namespace {

ScaleFadeEffect *effect_of(QWidget *widget) {
    return qobject_cast<ScaleFadeEffect *>(widget->graphicsEffect());
}

QWidget *solid(QWidget *parent, const QColor &color, const QRect &geometry) {
    auto *widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setGeometry(geometry);
    return widget;
}

// A white stage holding a red 200x200 "screen" at (100, 100) with a blue
// 50x50 child in its top-left corner.
struct Stage {
    QWidget window;
    QWidget *screen = nullptr;
    QWidget *corner = nullptr;

    Stage() {
        window.resize(400, 400);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        screen = solid(&window, Qt::red, QRect(100, 100, 200, 200));
        corner = solid(screen, Qt::blue, QRect(0, 0, 50, 50));
    }
    QColor at(int x, int y) { return window.grab().toImage().pixelColor(x, y); }
    // What the window shows: painted into its backing store, over what was
    // there before.
    QColor shown(int x, int y) {
        window.repaint();
        return window.screen()->grabWindow(window.winId()).toImage().pixelColor(x, y);
    }
};

// A widget that paints a state of its own and asks for a repaint when the
// state changes, as the painted widgets of the screens do.
class Swatch : public QWidget {
public:
    using QWidget::QWidget;
    void set_colour(const QColor &colour) {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(4, 4, -4, -4), colour_);
    }

private:
    QColor colour_ = Qt::darkGreen;
};

// A window holding a "screen" the size of the window, with what real
// screens hold: labels, one nested in a frame, a themed button with its
// kept shadow, an opaque panel, a scrolled list, a painted widget and a
// label not shown yet.
struct ContentStage {
    QWidget window;
    QWidget *screen = nullptr;
    QLabel *title = nullptr;
    QLabel *nested = nullptr;
    QPushButton *button = nullptr;
    QWidget *panel = nullptr;
    QScrollArea *list = nullptr;
    Swatch *swatch = nullptr;
    QLabel *later = nullptr;

    explicit ContentStage(const QSize &size = QSize(300, 420)) {
        // Never the active window, so that two stages look alike.
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.resize(size);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(30, 20, 60));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        screen = new QWidget(&window);
        screen->setGeometry(QRect(QPoint(0, 0), size));
        title = new QLabel(QStringLiteral("Tournament"), screen);
        title->setGeometry(20, 10, 200, 30);
        auto *frame = new QFrame(screen);
        frame->setFrameShape(QFrame::Box);
        frame->setGeometry(20, 50, 200, 50);
        nested = new QLabel(QStringLiteral("Ends: 6 Jan"), frame);
        nested->setGeometry(8, 8, 180, 30);
        button = new QPushButton(QStringLiteral("BACK"), screen);
        button->setGeometry(20, 110, 160, 50);
        GlobalTheme::apply_button_style(button);
        panel = solid(screen, QColor(200, 120, 40), QRect(200, 110, 80, 60));
        list = new QScrollArea(screen);
        list->setGeometry(20, 180, 200, 150);
        auto *column = new QWidget;
        auto *rows = new QVBoxLayout(column);
        for (int row = 1; row <= 20; ++row) {
            rows->addWidget(new QLabel(QStringLiteral("#%1 player%1@example.com").arg(row), column));
        }
        list->setWidget(column);
        swatch = new Swatch(screen);
        swatch->setGeometry(230, 190, 50, 50);
        later = new QLabel(QStringLiteral("Your rank: 21"), screen);
        later->setGeometry(20, 340, 200, 30);
        later->hide();
    }

    // Shown, with the button's shadow in place, before any entrance.
    bool show() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return false;
        }
        return QTest::qWaitFor([this] { return qobject_cast<CachedShadowEffect *>(button->graphicsEffect()); },
                               10000);
    }

    // What the window shows once the repaints asked for so far are done.
    QImage shown() {
        QCoreApplication::sendPostedEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    }
};

// Changes the stage's content in one of the ways a screen's content
// changes while it enters.
void change_content(ContentStage &stage, const QString &change) {
    if (change == "label text") {
        stage.title->setText(QStringLiteral("Tournament 2"));
    } else if (change == "nested label text") {
        stage.nested->setText(QStringLiteral("Ends: 7 Jan"));
    } else if (change == "button caption") {
        stage.button->setText(QStringLiteral("BACK TO MENU"));
    } else if (change == "child shown") {
        stage.later->show();
    } else if (change == "child hidden") {
        stage.title->hide();
    } else if (change == "child moved") {
        stage.panel->move(180, 120);
    } else if (change == "child added") {
        auto *label = new QLabel(QStringLiteral("New"), stage.screen);
        label->setGeometry(20, 380, 100, 30);
        label->show();
    } else if (change == "child deleted") {
        delete stage.panel;
    } else if (change == "style sheet") {
        stage.screen->setStyleSheet(QStringLiteral("QLabel { color: #ffcc00; }"));
    } else if (change == "palette") {
        QPalette palette = stage.title->palette();
        palette.setColor(QPalette::WindowText, Qt::cyan);
        stage.title->setPalette(palette);
    } else if (change == "list scrolled") {
        stage.list->verticalScrollBar()->setValue(60);
    } else if (change == "painted state") {
        stage.swatch->set_colour(Qt::magenta);
    } else if (change == "screen resized") {
        stage.screen->resize(260, 380);
    } else {
        QFAIL("unknown change");
    }
}

bool near(const QColor &a, const QColor &b, int tolerance = 3) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class TestPageAnimator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void entrances_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("duration_ms");
        QTest::addColumn<double>("start_opacity");
        QTest::addColumn<double>("start_scale");
        QTest::addColumn<int>("easing");
        QTest::newRow("fade_in") << "fade_in" << 500 << 0.0 << 1.0 << int(QEasingCurve::Linear);
        QTest::newRow("scale_up") << "scale_up" << 500 << 1.0 << 0.8 << int(QEasingCurve::Linear);
        QTest::newRow("bounce_in") << "bounce_in" << 600 << 0.0 << 0.5 << int(QEasingCurve::OutBounce);
        QTest::newRow("elastic_in") << "elastic_in" << 700 << 0.0 << 0.0 << int(QEasingCurve::OutElastic);
        QTest::newRow("fade_scale_in") << "fade_scale_in" << 500 << 0.0 << 0.8 << int(QEasingCurve::OutCubic);
    }

    // Each entrance shows its starting look at once, runs for its default
    // duration on its curve, and leaves no effect behind.
    void entrances() {
        QFETCH(QString, name);
        QFETCH(int, duration_ms);
        QFETCH(double, start_opacity);
        QFETCH(double, start_scale);
        QFETCH(int, easing);
        Stage stage;
        QAbstractAnimation *animation = nullptr;
        if (name == "fade_in") {
            animation = PageAnimator::fade_in(stage.screen);
        } else if (name == "scale_up") {
            animation = PageAnimator::scale_up(stage.screen);
        } else if (name == "bounce_in") {
            animation = PageAnimator::bounce_in(stage.screen);
        } else if (name == "elastic_in") {
            animation = PageAnimator::elastic_in(stage.screen);
        } else {
            animation = PageAnimator::fade_scale_in(stage.screen);
        }
        QVERIFY(animation);
        QCOMPARE(animation->parent(), stage.screen);
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
        QCOMPARE(animation->duration(), duration_ms);
        auto *variant = qobject_cast<QVariantAnimation *>(animation);
        QVERIFY(variant);
        QCOMPARE(int(variant->easingCurve().type()), easing);

        ScaleFadeEffect *effect = effect_of(stage.screen);
        QVERIFY(effect);
        QCOMPARE(effect->opacity(), start_opacity);
        QCOMPARE(effect->scale(), start_scale);

        QSignalSpy finished(animation, &QAbstractAnimation::finished);
        QPointer<QAbstractAnimation> alive(animation);
        animation->setCurrentTime(duration_ms);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!stage.screen->graphicsEffect());
        QTRY_VERIFY(alive.isNull());
    }

    void fade_scale_in_grows_both_together_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<double>("opacity");
        // Ease-out cubic: 1 - (1 - t)^3.
        QTest::newRow("0") << 0 << 0.0;
        QTest::newRow("100") << 100 << 0.488;
        QTest::newRow("250") << 250 << 0.875;
        QTest::newRow("400") << 400 << 0.992;
    }

    void fade_scale_in_grows_both_together() {
        QFETCH(int, ms);
        QFETCH(double, opacity);
        Stage stage;
        QAbstractAnimation *animation = PageAnimator::fade_scale_in(stage.screen, 0.5);
        animation->setCurrentTime(ms);
        ScaleFadeEffect *effect = effect_of(stage.screen);
        QVERIFY(effect);
        QVERIFY(qAbs(effect->opacity() - opacity) < 1e-3);
        QVERIFY(qAbs(effect->scale() - (0.8 + 0.2 * opacity)) < 1e-3);
    }

    // The effect really paints the whole screen, children included, scaled
    // about its centre and with its opacity, both into a picture of the
    // window and on the window itself (where the places an opaque child
    // covered before must not keep their old pixels).
    void effect_scales_and_fades_the_painting_data() {
        QTest::addColumn<bool>("on_screen");
        QTest::newRow("picture") << false;
        QTest::newRow("window") << true;
    }

    void effect_scales_and_fades_the_painting() {
        QFETCH(bool, on_screen);
        Stage stage;
        stage.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        const auto at = [&](int x, int y) { return on_screen ? stage.shown(x, y) : stage.at(x, y); };
        QVERIFY(near(at(101, 101), Qt::blue));

        QAbstractAnimation *grow = PageAnimator::scale_up(stage.screen);
        // At 0.8 the 200 px screen covers 120..280: its corners are bare.
        QVERIFY(near(at(105, 105), Qt::white));
        QVERIFY(near(at(295, 295), Qt::white));
        QVERIFY(near(at(200, 200), Qt::red));
        QVERIFY(near(at(125, 200), Qt::red));
        // The blue child shrank towards the centre with its parent:
        // 0..50 became 20..60.
        QVERIFY(near(at(100 + 30, 100 + 30), Qt::blue));
        QVERIFY(near(at(100 + 10, 100 + 10), Qt::white));
        grow->setCurrentTime(grow->duration());
        QVERIFY(near(at(101, 101), Qt::blue));
        QVERIFY(near(at(299, 299), Qt::red));

        QAbstractAnimation *fade = PageAnimator::fade_in(stage.screen);
        QVERIFY(near(at(200, 200), Qt::white));
        QVERIFY(near(at(110, 110), Qt::white));
        fade->setCurrentTime(250);
        QVERIFY(near(at(200, 200), QColor(255, 128, 128), 4));
        QVERIFY(near(at(110, 110), QColor(128, 128, 255), 4));
        fade->setCurrentTime(500);
        QVERIFY(near(at(200, 200), Qt::red));
    }

    void elastic_overshoots_and_settles() {
        Stage stage;
        QAbstractAnimation *animation = PageAnimator::elastic_in(stage.screen);
        qreal largest = 0;
        for (int ms = 0; ms < animation->duration(); ms += 10) {
            animation->setCurrentTime(ms);
            largest = qMax(largest, effect_of(stage.screen)->scale());
            QVERIFY(effect_of(stage.screen)->opacity() <= 1.0);
        }
        QVERIFY(largest > 1.0);
        animation->setCurrentTime(animation->duration());
        QVERIFY(!stage.screen->graphicsEffect());
    }

    void frames_show_the_screen_as_it_is_now_data() {
        QTest::addColumn<QString>("entrance");
        QTest::addColumn<QString>("change");
        const char *changes[] = {"nothing",       "label text",    "nested label text", "button caption",
                                 "child shown",   "child hidden",  "child moved",       "child added",
                                 "child deleted", "style sheet",   "palette",           "list scrolled",
                                 "painted state", "screen resized"};
        for (const char *change : changes) {
            QTest::addRow("fade_scale_in, %s", change) << "fade_scale_in" << change;
        }
        QTest::newRow("fade_in, label text") << "fade_in" << "label text";
        // Overshooting, the picture is padded to the grown bounds.
        QTest::newRow("elastic_in, nothing") << "elastic_in" << "nothing";
        QTest::newRow("elastic_in, label text") << "elastic_in" << "label text";
    }

    // Every frame of an entrance looks, pixel for pixel, as the same frame
    // painted from a picture of the screen made for it: a twin stage, given
    // the same changes, shows each frame through an effect made afresh with
    // the same opacity and scale (one that has kept nothing). So before and
    // after the screen's content changes halfway through. While nothing
    // changes, a frame makes no picture; after a change the next frame does.
    void frames_show_the_screen_as_it_is_now() {
        QFETCH(QString, entrance);
        QFETCH(QString, change);
        ContentStage stage;
        ContentStage twin;
        QVERIFY(stage.show());
        QVERIFY(twin.show());
        QAbstractAnimation *animation = entrance == "elastic_in" ? PageAnimator::elastic_in(stage.screen)
                                        : entrance == "fade_in"  ? PageAnimator::fade_in(stage.screen)
                                                                 : PageAnimator::fade_scale_in(stage.screen);
        animation->pause();  // the test moves it on
        ScaleFadeEffect *effect = effect_of(stage.screen);
        QVERIFY(effect);
        const bool same_bounds = entrance != "elastic_in";
        const int times[] = {40, 80, 120, 160, 200, 320};
        const int changed_after = 120;
        bool changed = false;
        int renders = 0;
        for (const int ms : times) {
            animation->setCurrentTime(ms);
            const QImage kept = stage.shown();
            const int renders_now = effect->source_renders();
            if (ms == times[1]) {
                // A picture of the window taken in between shows the same
                // and leaves the next frames as they were.
                QVERIFY(stage.window.grab().toImage() == kept);
            }
            auto *afresh = new ScaleFadeEffect(twin.screen);
            afresh->set_opacity(effect->opacity());
            afresh->set_scale(effect->scale());
            twin.screen->setGraphicsEffect(afresh);
            const QImage fresh = twin.shown();
            QVERIFY2(kept == fresh, qPrintable(QStringLiteral("frame at %1 ms").arg(ms)));
            if (changed) {
                QVERIFY(renders_now > renders);
            } else if (same_bounds && ms > times[0] && (ms <= changed_after || change == "nothing")) {
                // (A change may take a few turns of the loop to settle, a
                // new style sheet for one: its later frames may paint again.)
                QCOMPARE(renders_now, renders);
            }
            renders = effect->source_renders();
            changed = ms == changed_after && change != "nothing";
            if (changed) {
                change_content(stage, change);
                change_content(twin, change);
            }
        }
    }

    // Qt marks nothing for repainting while the window is hidden: a change
    // made then still shows in the first picture once it is shown again.
    void change_while_hidden_shows_after() {
        ContentStage stage;
        ContentStage twin;
        QVERIFY(stage.show());
        QVERIFY(twin.show());
        QAbstractAnimation *animation = PageAnimator::fade_scale_in(stage.screen);
        animation->pause();
        ScaleFadeEffect *effect = effect_of(stage.screen);
        QVERIFY(effect);
        animation->setCurrentTime(40);
        stage.shown();
        animation->setCurrentTime(80);
        stage.shown();
        stage.window.hide();
        change_content(stage, QStringLiteral("label text"));
        change_content(twin, QStringLiteral("label text"));
        QVERIFY(stage.show());
        animation->setCurrentTime(120);
        auto *afresh = new ScaleFadeEffect(twin.screen);
        afresh->set_opacity(effect->opacity());
        afresh->set_scale(effect->scale());
        twin.screen->setGraphicsEffect(afresh);
        QVERIFY(stage.window.grab().toImage() == twin.window.grab().toImage());
    }

    // A picture larger than the pixmap cache holds is made room for, so
    // that it is kept all the same from the next frame on.
    void large_screen_is_kept_too() {
        const int limit = QPixmapCache::cacheLimit();
        QPixmapCache::setCacheLimit(64);  // KB: less than the screen's picture
        ContentStage stage;
        QVERIFY(stage.show());
        QAbstractAnimation *animation = PageAnimator::fade_scale_in(stage.screen);
        animation->pause();
        ScaleFadeEffect *effect = effect_of(stage.screen);
        QVERIFY(effect);
        for (const int ms : {40, 80, 120, 160}) {
            animation->setCurrentTime(ms);
            stage.shown();
        }
        const int renders = effect->source_renders();
        QVERIFY(QPixmapCache::cacheLimit() > 64);
        QPixmapCache::setCacheLimit(limit);
        QVERIFY(renders <= 2);
    }

    void slides_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("halfway");
        QTest::newRow("left") << "left" << QPoint(-60, 10) << QPoint(-10, 10);
        QTest::newRow("right") << "right" << QPoint(140, 10) << QPoint(90, 10);
        QTest::newRow("top") << "top" << QPoint(40, -90) << QPoint(40, -40);
        QTest::newRow("bottom") << "bottom" << QPoint(40, 110) << QPoint(40, 60);
    }

    void slides() {
        QFETCH(QString, name);
        QFETCH(QPoint, start);
        QFETCH(QPoint, halfway);
        Stage stage;
        stage.screen->move(40, 10);
        QAbstractAnimation *animation = name == "left"    ? PageAnimator::slide_in_left(stage.screen)
                                        : name == "right" ? PageAnimator::slide_in_right(stage.screen)
                                        : name == "top"   ? PageAnimator::slide_in_top(stage.screen)
                                                          : PageAnimator::slide_in_bottom(stage.screen);
        QCOMPARE(stage.screen->pos(), start);
        QCOMPARE(animation->duration(), 500);
        animation->setCurrentTime(250);
        QCOMPARE(stage.screen->pos(), halfway);
        animation->setCurrentTime(500);
        QCOMPARE(stage.screen->pos(), QPoint(40, 10));
        QVERIFY(!stage.screen->graphicsEffect());
    }

    // Stopped early, an entrance still leaves the item fully shown and in
    // place rather than half transparent.
    void stopping_early_settles_the_item() {
        Stage stage;
        stage.screen->move(40, 10);
        QAbstractAnimation *fade = PageAnimator::fade_scale_in(stage.screen);
        fade->setCurrentTime(100);
        fade->stop();
        QVERIFY(!stage.screen->graphicsEffect());

        QAbstractAnimation *slide = PageAnimator::slide_in_left(stage.screen);
        slide->setCurrentTime(100);
        slide->stop();
        QCOMPARE(stage.screen->pos(), QPoint(40, 10));
    }

    void item_going_away_stops_its_animation() {
        auto stage = std::make_unique<Stage>();
        QPointer<QAbstractAnimation> animation = PageAnimator::fade_scale_in(stage->screen);
        QVERIFY(animation);
        delete stage->screen;
        QVERIFY(animation.isNull());
    }

    void absent_item_is_skipped() {
        QCOMPARE(PageAnimator::fade_scale_in(nullptr), nullptr);
        QCOMPARE(PageAnimator::slide_in_left(nullptr), nullptr);
        QCOMPARE(PageAnimator::stagger_children(nullptr), nullptr);
    }

    void stagger_children_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("delay");
        QTest::addColumn<int>("step_ms");  // length of every step after the first
        QTest::newRow("defaults") << 0.3 << 0.1 << 300;
        QTest::newRow("delay longer") << 0.1 << 0.3 << 300;
    }

    void stagger_children() {
        QFETCH(double, duration);
        QFETCH(double, delay);
        QFETCH(int, step_ms);
        const int fade_ms = qRound(duration * 1000);
        QWidget parent;
        QList<QWidget *> children;
        for (int i = 0; i < 3; ++i) {
            children << new QWidget(&parent);
            if (i == 0) {
                new QTimer(&parent);  // not drawable: skipped
            }
        }
        auto *dialog = new QDialog(&parent);  // a window of its own: skipped

        QAbstractAnimation *group = PageAnimator::stagger_children(&parent, duration, delay);
        QVERIFY(group);
        QCOMPARE(group->duration(), fade_ms + 2 * step_ms);
        for (QWidget *child : children) {
            QVERIFY(effect_of(child));
            QCOMPARE(effect_of(child)->opacity(), 0.0);
        }
        QVERIFY(!dialog->graphicsEffect());

        group->setCurrentTime(fade_ms / 2);
        QVERIFY(qAbs(effect_of(children[0])->opacity() - 0.5) < 0.02);
        QCOMPARE(effect_of(children[1])->opacity(), 0.0);

        group->setCurrentTime(fade_ms + fade_ms / 2);
        QVERIFY(!effect_of(children[0]) || effect_of(children[0])->is_pass_through());
        QVERIFY(qAbs(effect_of(children[1])->opacity() - 0.5) < 0.02);
        QCOMPARE(effect_of(children[2])->opacity(), 0.0);

        group->setCurrentTime(fade_ms + step_ms + fade_ms / 2);
        QVERIFY(qAbs(effect_of(children[2])->opacity() - 0.5) < 0.02);

        group->setCurrentTime(group->duration());
        for (QWidget *child : children) {
            QVERIFY(!child->graphicsEffect());
        }
    }

    void stagger_stopped_early_shows_every_child() {
        QWidget parent;
        auto *a = new QWidget(&parent);
        auto *b = new QWidget(&parent);
        QAbstractAnimation *group = PageAnimator::stagger_children(&parent);
        group->setCurrentTime(100);
        group->stop();
        QVERIFY(!a->graphicsEffect());
        QVERIFY(!b->graphicsEffect());
    }

    // A themed button's shadow steps aside for an entrance and comes back.
    void themed_button_gets_its_shadow_back() {
        QWidget window;
        window.resize(300, 200);
        auto *button = new QPushButton("PLAY", &window);
        button->setGeometry(50, 50, 200, 60);
        GlobalTheme::apply_button_style(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QAbstractAnimation *fade = PageAnimator::fade_in(button);
        QVERIFY(effect_of(button));
        fade->setCurrentTime(fade->duration());
        button->update();
        QTRY_VERIFY(qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect()));
    }
};

QTEST_MAIN(TestPageAnimator)
#include "test_page_animator.moc"
