/*
 * Shows one screen at a time and swaps it on request. change_screen builds a screen from the
 * registry by its id, while present_screen takes one that is already built. Both end in
 * show_screen, which retires the old screen, sizes and shows the new one, raises the overlay above
 * it and emits screen_changed.
 */
#pragma once

#include "core/screen_host.h"
#include "widgets/tap_guard.h"

#include <QPointer>
#include <QWidget>

class OverlayLayer;
class ScreenRegistry;
struct AppContext;

// The app's window: one screen at a time, and the overlay layer above it.
class MainWindow : public QWidget, public ScreenHost {
    Q_OBJECT
public:
    MainWindow(AppContext &context, const ScreenRegistry &registry, QWidget *parent = nullptr);

    bool change_screen(const QString &screen_id) override;
    void present_screen(QWidget *screen) override;
    QWidget *current_screen() const override { return screen_; }
    QSize screen_size() const override { return size(); }
    QString current_screen_id() const { return screen_id_; }

    OverlayLayer *overlay() const { return overlay_; }
    TapGuard &tap_guard() { return tap_guard_; }

signals:
    void screen_changed(const QString &screen_id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void show_screen(QWidget *screen, const QString &screen_id);
    static void retire(QWidget *screen);

    AppContext &context_;
    const ScreenRegistry &registry_;
    // A QPointer, so it reads null once the screen is destroyed instead of dangling.
    QPointer<QWidget> screen_;
    QString screen_id_;
    OverlayLayer *overlay_ = nullptr;
    // The quick taps that opened a screen stay off it.
    TapGuard tap_guard_;
    bool switching_ = false;
    QString pending_screen_id_;
};
