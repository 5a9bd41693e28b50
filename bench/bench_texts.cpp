// Costs of the shared texts, tones and entrance effect, side by side:
// a text lookup against building the table, a cached tone against
// synthesizing it, and painting a phone-sized screen with no effect, with
// the entrance effect running, and with the effect at rest.
#include "core/config.h"
#include "core/global_translations.h"
#include "platform/tone_output.h"
#include "platform/tone_synth.h"
#include "widgets/scale_fade_effect.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include "widget_benchmarks.h"

namespace {

void BM_translation_lookup(benchmark::State &state) {
    QTemporaryDir dir;
    GlobalTranslations translations(dir.path(), QStringLiteral("fr_SN"));
    const QString key = QStringLiteral("available_balance");
    for (auto _ : state) {
        benchmark::DoNotOptimize(translations.t(key));
    }
}
BENCHMARK(BM_translation_lookup);

void BM_translation_lookup_missing_key(benchmark::State &state) {
    QTemporaryDir dir;
    GlobalTranslations translations(dir.path(), QStringLiteral("fr_SN"));
    const QString key = QStringLiteral("no_such_key");
    const QString fallback = QStringLiteral("Fallback");
    for (auto _ : state) {
        benchmark::DoNotOptimize(translations.t(key, fallback));
    }
}
BENCHMARK(BM_translation_lookup_missing_key);

// What every lookup would cost if the data file were read each time.
void BM_translation_table_load(benchmark::State &state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        GlobalTranslations translations(dir.path(), QStringLiteral("fr_SN"));
        benchmark::DoNotOptimize(translations.t(QStringLiteral("available_balance")));
    }
}
BENCHMARK(BM_translation_table_load)->Unit(benchmark::kMicrosecond);

void BM_tone_synthesize_victory(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToneSynth::victory());
    }
}
BENCHMARK(BM_tone_synthesize_victory)->Unit(benchmark::kMicrosecond);

// A tone asked for again: cached frames, no device (the recording path).
void BM_tone_play_cached_victory(benchmark::State &state) {
    ToneOutput output;
    output.set_device_output(false);
    Config config{ConfigSettings{}};
    output.play_game_tone(GameTone::Victory, config);
    for (auto _ : state) {
        benchmark::DoNotOptimize(output.play_game_tone(GameTone::Victory, config));
    }
}
BENCHMARK(BM_tone_play_cached_victory)->Unit(benchmark::kMicrosecond);

// A 720x1280 screen of labels and buttons inside a host, painted whole.
struct PhoneScreen {
    QWidget host;
    QWidget *screen = nullptr;

    PhoneScreen() {
        host.resize(720, 1280);
        screen = new QWidget(&host);
        screen->setGeometry(0, 0, 720, 1280);
        screen->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(screen);
        for (int i = 0; i < 8; ++i) {
            layout->addWidget(new QLabel(QStringLiteral("Line %1 of the screen").arg(i), screen));
            layout->addWidget(new QPushButton(QStringLiteral("BUTTON %1").arg(i), screen));
        }
        host.ensurePolished();
        layout->activate();
    }
    void paint(QImage &target) {
        QPainter painter(&target);
        host.render(&painter);
    }
};

void paint_screen(benchmark::State &state, int mode) {
    PhoneScreen phone;
    if (mode > 0) {
        auto *effect = new ScaleFadeEffect(phone.screen);
        if (mode == 1) {
            effect->set_opacity(0.5);
            effect->set_scale(0.9);
        }
        phone.screen->setGraphicsEffect(effect);
    }
    QImage target(720, 1280, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        phone.paint(target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_paint_screen_no_effect(benchmark::State &state) { paint_screen(state, 0); }
void BM_paint_screen_entrance_running(benchmark::State &state) { paint_screen(state, 1); }
void BM_paint_screen_entrance_at_rest(benchmark::State &state) { paint_screen(state, 2); }
BENCHMARK(BM_paint_screen_no_effect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_paint_screen_entrance_running)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_paint_screen_entrance_at_rest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return run_widget_benchmarks(argc, argv); }
