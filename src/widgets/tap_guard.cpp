#include "widgets/tap_guard.h"

#include <QApplication>
#include <QMouseEvent>

TapGuard::TapGuard(QObject *parent) : QObject(parent), interval_ms_(QApplication::doubleClickInterval()) {
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
}

void TapGuard::install() {
    if (qApp) {
        qApp->installEventFilter(this);
    }
}

void TapGuard::guard(QWidget *screen) {
    screen_ = screen;
    guard_from_ms_ = last_press_ms_;
}

bool TapGuard::guarding() const { return screen_ && guard_from_ms_ >= 0 && now() < guard_from_ms_ + interval_ms_; }

bool TapGuard::on_guarded_screen(QObject *watched) const {
    if (!screen_ || !watched->isWidgetType()) {
        return false;
    }
    const auto *widget = static_cast<const QWidget *>(watched);
    // Dialogs of the screen are windows of their own, owned by it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == screen_) {
            return true;
        }
    }
    return false;
}

bool TapGuard::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease) {
        return false;
    }
    // A press no child takes travels on to the parents, each seen here;
    // dropping it at the first is dropping it once.
    if (press) {
        const qint64 at = now();
        const bool drop = on_guarded_screen(watched) && guard_from_ms_ >= 0 && at < guard_from_ms_ + interval_ms_;
        if (!drop) {
            last_press_ms_ = at;
            return false;
        }
        ++dropped_;
        swallowing_release_ = true;
        return true;
    }
    if (swallowing_release_ && on_guarded_screen(watched)) {
        swallowing_release_ = false;
        return true;
    }
    return false;
}
