// One frame of the deposit screen's decoration beside one of the start
// screen's, in the same run and the same phone-sized window: each frame
// moves every glyph and lets the window repaint. Prints the medians as
// start_frame_ms=... and deposit_frame_ms=... lines for bench/wallet.sh.
#include "support/app_fixture.h"
#include "widgets/floating_signs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double FRAME_SECONDS = 1.0 / 30.0;
constexpr int WARM_FRAMES = 30;
constexpr int FRAMES = 400;

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

double median_frame_ms(FloatingSigns *signs) {
    signs->frame_timer()->stop();  // the benchmark drives the frames
    std::vector<double> frames;
    frames.reserve(FRAMES);
    double t = 0.0;
    for (int i = 0; i < WARM_FRAMES + FRAMES; ++i) {
        t += FRAME_SECONDS;
        QElapsedTimer clock;
        clock.start();
        signs->advance_to(t);
        QCoreApplication::processEvents();
        if (i >= WARM_FRAMES)
            frames.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    return frames[frames.size() / 2];
}

double screen_frame_ms(const QString &screen_id, bool signed_in) {
    AppFixture fixture;
    if (signed_in)
        fixture.sign_in(QJsonObject{{"real_balance", 25.0}, {"played_balance", 100.0}});
    fixture.window->show();
    QWidget *page = fixture.open(screen_id);
    if (!page)
        return -1.0;
    settle(800);  // the entrance is over
    FloatingSigns *signs = page->findChild<FloatingSigns *>();
    return signs ? median_frame_ms(signs) : -1.0;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const double start = screen_frame_ms(QStringLiteral("screen/startPage"), false);
    const double deposit = screen_frame_ms(QStringLiteral("screen/depositPage"), true);
    auto figure = [](double ms) { return ms < 0 ? QByteArray("none") : QByteArray::number(ms, 'f', 3); };
    std::printf("start_frame_ms=%s\ndeposit_frame_ms=%s\n", figure(start).constData(), figure(deposit).constData());
    return 0;
}
