// One frame of the start screen's floating signs, side by side: the painted
// layer repainting only the rectangles its signs left and entered (as
// shipped), the same layer repainting itself whole every frame, and the
// obvious alternative of one label widget per sign with its own opacity
// effect. Each frame moves every sign and lets the window repaint.
// Then the buttons' shadows: Qt's plain drop shadow, which blurs each button
// again on every frame, against the kept blur (as shipped), and where the
// time goes: without the buttons' drop shadows, and the layer alone. Last,
// one themed button alone over a backdrop that repaints a small square
// behind it each frame, with each kind of shadow.
#include "widgets/global_theme.h"
#include "screen/start_page.h"
#include "support/app_fixture.h"
#include "widgets/cached_shadow_effect.h"
#include "widgets/floating_signs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include "widget_benchmarks.h"

namespace {

constexpr double FRAME_SECONDS = 1.0 / 30.0;

void let_window_paint() { QCoreApplication::processEvents(); }

// The start screen on display in a phone-sized window, its entrance over.
struct StartScreen {
    AppFixture fixture;
    QWidget *page = nullptr;
    FloatingSigns *signs = nullptr;

    StartScreen() {
        fixture.window->show();
        page = fixture.open(QStringLiteral("screen/startPage"));
        signs = page->findChild<FloatingSigns *>();
        // The layer's own timer would add frames of its own; the benchmark
        // drives the frames.
        signs->frame_timer()->stop();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 800) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
};

void BM_signs_frame_dirty_rects(benchmark::State &state) {
    StartScreen screen;
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        screen.signs->advance_to(t);
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_dirty_rects)->Unit(benchmark::kMicrosecond);

void BM_signs_frame_whole_layer(benchmark::State &state) {
    StartScreen screen;
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        screen.signs->advance_to(t);
        screen.signs->update();
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_whole_layer)->Unit(benchmark::kMicrosecond);

void BM_signs_frame_label_per_sign(benchmark::State &state) {
    StartScreen screen;
    const QList<FloatingSigns::Sprite> sprites = screen.signs->sprites();
    QList<QLabel *> labels;
    for (int i = 0; i < sprites.size(); ++i) {
        const FloatingSigns::Sprite &s = sprites.at(i);
        auto *label = new QLabel(s.glyph, screen.page);
        QFont font;
        font.setPixelSize(int(s.size));
        font.setBold(true);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(s.colour.name()));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGraphicsEffect(new QGraphicsOpacityEffect(label));
        label->adjustSize();
        label->stackUnder(screen.page->findChild<QWidget *>(QStringLiteral("start_menu")));
        label->show();
        labels.append(label);
    }
    // The layer keeps its backdrop but draws no signs of its own.
    screen.signs->set_sprites({});
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        for (int i = 0; i < labels.size(); ++i) {
            QLabel *label = labels[i];
            const FloatingSigns::Sprite &s = sprites.at(i);
            const double a = s.speed * t + s.phase;
            const QPointF centre(s.home.x() * screen.page->width() + s.drift.x() * std::sin(0.7 * a),
                                 s.home.y() * screen.page->height() + s.drift.y() * std::cos(a));
            label->move((centre - QPointF(label->width() / 2.0, label->height() / 2.0)).toPoint());
            static_cast<QGraphicsOpacityEffect *>(label->graphicsEffect())
                ->setOpacity(s.opacity * (0.7 + 0.3 * std::sin(s.flicker_speed * t)));
        }
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_label_per_sign)->Unit(benchmark::kMicrosecond);

// The themed buttons with their shadow keeper gone, and the shadow effect
// replaced by `replacement` (nothing when it gives null).
template <typename Make>
void replace_button_shadows(QWidget *page, Make replacement) {
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        delete button->findChild<QObject *>(QStringLiteral("tovi_button_shadow"));
        auto *kept = qobject_cast<QGraphicsDropShadowEffect *>(button->graphicsEffect());
        button->setGraphicsEffect(kept ? replacement(button, kept) : nullptr);
    }
}

// The same frame with Qt's plain drop shadow of the same colour, radius
// and offset: every repaint under a button blurs its whole area again.
void BM_signs_frame_plain_drop_shadows(benchmark::State &state) {
    StartScreen screen;
    replace_button_shadows(screen.page, [](QWidget *, const QGraphicsDropShadowEffect *kept) {
        auto *plain = new QGraphicsDropShadowEffect;
        plain->setColor(kept->color());
        plain->setBlurRadius(kept->blurRadius());
        plain->setOffset(kept->offset());
        return plain;
    });
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        screen.signs->advance_to(t);
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_plain_drop_shadows)->Unit(benchmark::kMicrosecond);

// Where the shipped frame's time goes: the same frame with the buttons'
// drop shadows taken off, and the layer alone with the menu hidden.
void BM_signs_frame_without_button_shadows(benchmark::State &state) {
    StartScreen screen;
    replace_button_shadows(screen.page,
                           [](QWidget *, const QGraphicsDropShadowEffect *) -> QGraphicsEffect * { return nullptr; });
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        screen.signs->advance_to(t);
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_without_button_shadows)->Unit(benchmark::kMicrosecond);

void BM_signs_frame_layer_alone(benchmark::State &state) {
    StartScreen screen;
    screen.page->findChild<QWidget *>(QStringLiteral("start_menu"))->hide();
    double t = 0.0;
    for (auto _ : state) {
        t += FRAME_SECONDS;
        screen.signs->advance_to(t);
        let_window_paint();
    }
}
BENCHMARK(BM_signs_frame_layer_alone)->Unit(benchmark::kMicrosecond);

// A plain backdrop that paints what it is asked to.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override { QPainter(this).fillRect(event->rect(), QColor(40, 20, 80)); }
};

enum ShadowKind { NO_SHADOW, PLAIN_SHADOW, KEPT_SHADOW };

void BM_button_repaint_behind(benchmark::State &state) {
    QWidget window;
    window.resize(720, 240);
    auto *backdrop = new Backdrop(&window);
    backdrop->setGeometry(window.rect());
    auto *button = new QPushButton(QStringLiteral("START GAME"), &window);
    button->setGeometry(65, 80, 590, 82);
    GlobalTheme::apply_button_style(button);
    window.show();
    QCoreApplication::processEvents();
    // The same settings each way, and no shadow keeper in any of them.
    replace_button_shadows(&window, [&state](QWidget *target, const QGraphicsDropShadowEffect *kept) {
        QGraphicsDropShadowEffect *effect = nullptr;
        switch (state.range(0)) {
        case NO_SHADOW:
            return effect;
        case PLAIN_SHADOW:
            effect = new QGraphicsDropShadowEffect;
            break;
        default:
            effect = new CachedShadowEffect(target);
            break;
        }
        effect->setColor(kept->color());
        effect->setBlurRadius(kept->blurRadius());
        effect->setOffset(kept->offset());
        return effect;
    });
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // A sign-sized square sliding along behind the button's caption.
        backdrop->update(QRect(100 + (step++ % 400), 100, 48, 48));
        let_window_paint();
    }
}
BENCHMARK(BM_button_repaint_behind)
    ->ArgName("shadow")
    ->Arg(NO_SHADOW)
    ->Arg(PLAIN_SHADOW)
    ->Arg(KEPT_SHADOW)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return run_widget_benchmarks(argc, argv); }
