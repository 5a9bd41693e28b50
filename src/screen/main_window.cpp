#include "screen/main_window.h"

#include "core/app_context.h"
#include "screen/screen_registry.h"
#include "widgets/overlay_layer.h"

#include <QResizeEvent>
#include <QTimer>

MainWindow::MainWindow(AppContext &context, const ScreenRegistry &registry, QWidget *parent)
    : QWidget(parent), context_(context), registry_(registry) {
    setWindowTitle(QStringLiteral("Tovi Ball Puzzle"));
    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("#MainWindow { background-color: #140f2e; }"));
    overlay_ = new OverlayLayer(this);
    overlay_->setGeometry(rect());
}

bool MainWindow::change_screen(const QString &screen_id) {
    QWidget *screen = registry_.create(screen_id, context_);
    if (!screen) {
        return false;
    }
    show_screen(screen, screen_id);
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
    screen->show();
    overlay_->raise();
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

void MainWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (screen_) {
        screen_->setGeometry(rect());
    }
    overlay_->setGeometry(rect());
}
