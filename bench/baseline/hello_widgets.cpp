// The floor for the start-up benchmark: the smallest Qt Widgets program
// with a window the app's size, one label and one button, built by the same
// build as the app. With --exit-after-first-frame it prints, after its
// window's first paint, the same line the app prints, and quits.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

// Called once the first frame is up, before anything is printed: the
// start-up benchmark counts the instructions run until this call
// (callgrind --dump-before), not the quitting after it.
extern "C" [[gnu::noinline]] void first_frame_reached() {
    asm volatile("");
}

namespace {

long long resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

class FirstFrameProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] {
                first_frame_reached();
                std::printf("first_frame epoch_ms=%lld rss_kb=%lld\n",
                            static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), resident_kb());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello"), &window));
    layout->addWidget(new QPushButton(QStringLiteral("Start"), &window));
    window.resize(450, 800);
    if (QCoreApplication::arguments().contains(QStringLiteral("--exit-after-first-frame"))) {
        window.installEventFilter(new FirstFrameProbe(&window));
    }
    window.show();
    return app.exec();
}
