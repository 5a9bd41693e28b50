#include "support/console_capture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// A message handler is a plain function, so the capture it writes into has
// to live at file scope; one capture is active at a time.
struct Captured {
    QMutex mutex;
    QStringList lines;
    QStringList errors;
    QtMessageHandler forward = nullptr;
    bool active = false;
};
Captured &captured() {
    static Captured c;
    return c;
}

void capture_handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    Captured &c = captured();
    {
        QMutexLocker lock(&c.mutex);
        c.lines.append(message);
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
            c.errors.append(message);
        }
    }
    if (c.forward) {
        c.forward(type, context, message);
    }
}
}  // namespace

ConsoleCapture::ConsoleCapture() {
    Captured &c = captured();
    Q_ASSERT(!c.active);
    c.active = true;
    c.lines.clear();
    c.errors.clear();
    previous_ = qInstallMessageHandler(capture_handler);
    c.forward = previous_;
}

ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(previous_);
    Captured &c = captured();
    c.forward = nullptr;
    c.active = false;
}

QStringList ConsoleCapture::lines() const {
    QMutexLocker lock(&captured().mutex);
    return captured().lines;
}

QStringList ConsoleCapture::errors() const {
    QMutexLocker lock(&captured().mutex);
    return captured().errors;
}

bool ConsoleCapture::any_contains(const QString &fragment) const {
    for (const QString &line : lines()) {
        if (line.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void ConsoleCapture::clear() {
    QMutexLocker lock(&captured().mutex);
    captured().lines.clear();
    captured().errors.clear();
}
