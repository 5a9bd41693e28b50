#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// Counts the paint events a widget receives and keeps the last one's
// region. Given the widget, it watches it and goes with it; made on its
// own, it watches whatever it is installed on as an event filter.
class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }

    int paints = 0;
    QRegion last;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            last = static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};
