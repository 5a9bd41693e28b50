#include "screen/main_window.h"

#include "core/app_context.h"
#include "screen/screen_base.h"
#include "screen/screen_registry.h"
#include "widgets/global_theme.h"
#include "widgets/overlay_layer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

MainWindow::MainWindow(AppContext &context, const ScreenRegistry &registry, QWidget *parent)
    : QWidget(parent), context_(context), registry_(registry) {
    setWindowTitle(QStringLiteral("Tovi Ball Puzzle"));
    setObjectName(QStringLiteral("MainWindow"));
    // The window's colour is painted (paintEvent) rather than given as a
    // style sheet: a sheet on the window would put every screen under a
    // style-sheet style, and each new screen, once parented here, would be
    // polished over again widget by widget (a quarter of the start-up's
    // work, before the first frame). Nor is it a palette, which every
    // screen would inherit.
    setAttribute(Qt::WA_OpaquePaintEvent);
    overlay_ = new OverlayLayer(this);
    overlay_->setGeometry(rect());
    tap_guard_.install();
}

bool MainWindow::change_screen(const QString &screen_id) {
    if (!registry_.contains(screen_id)) {
        return false;
    }
    if (switching_) {
        // Asked while a screen is being built (from its constructor): the
        // switch waits until that screen is up, then replaces it.
        pending_screen_id_ = screen_id;
        return true;
    }
    switching_ = true;
    QWidget *screen = registry_.create(screen_id, context_);
    show_screen(screen, screen_id);
    switching_ = false;
    if (!pending_screen_id_.isEmpty()) {
        const QString next = std::exchange(pending_screen_id_, QString());
        QPointer<QWidget> asker = screen_;
        QMetaObject::invokeMethod(
            this,
            [this, asker, next] {
                if (asker && asker == screen_) {
                    change_screen(next);
                }
            },
            Qt::QueuedConnection);
    }
    return true;
}

void MainWindow::present_screen(QWidget *screen) {
    show_screen(screen, screen ? screen->objectName() : QString());
}

void MainWindow::show_screen(QWidget *screen, const QString &screen_id) {
    if (!screen) {
        return;
    }
    // The old screen goes with everything it owns: its requests, timers,
    // dialogs and channel are its children. deleteLater, because the switch
    // is usually asked from one of the old screen's own handlers.
    if (screen_) {
        retire(screen_);
    }
    screen_ = screen;
    screen_id_ = screen_id;
    screen->setParent(this);
    screen->setGeometry(rect());
    if (auto *base = qobject_cast<ScreenBase *>(screen)) {
        base->take_scale_for(size());
    }
    screen->show();
    overlay_->raise();
    tap_guard_.guard(screen);
    emit screen_changed(screen_id);
}

void MainWindow::retire(QWidget *screen) {
    // Until the deferred delete runs, nothing the old screen started may
    // still answer: a reply or tick landing in between would act on a
    // screen the player already left.
    screen->hide();
    for (QTimer *timer : screen->findChildren<QTimer *>()) {
        timer->stop();
    }
    for (QObject *child : screen->findChildren<QObject *>()) {
        child->blockSignals(true);
    }
    screen->blockSignals(true);
    screen->deleteLater();
}

void MainWindow::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), GlobalTheme::COLOR_WINDOW);
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (screen_) {
        screen_->setGeometry(rect());
    }
    overlay_->setGeometry(rect());
}
