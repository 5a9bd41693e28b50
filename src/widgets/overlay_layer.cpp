/*
 * Keeps the layer's mask equal to the union of its shown children's rectangles. Child events, the
 * event filter set on each added child and the layer's own resizes all end in update_mask, which
 * builds the region afresh.
 */
#include "widgets/overlay_layer.h"

#include <QChildEvent>
#include <QEvent>
#include <QRegion>

OverlayLayer::OverlayLayer(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    update_mask();
}

void OverlayLayer::childEvent(QChildEvent *event) {
    if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
    QWidget::childEvent(event);
    // Removed children come through here too, so their rectangles leave the mask.
    update_mask();
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        update_mask();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayLayer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    update_mask();
}

void OverlayLayer::update_mask() {
    QRegion region;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // isHidden asks about the child alone; isVisible would be false for every child while the
        // layer itself is not shown.
        if (widget && !widget->isHidden()) {
            region += widget->geometry();
        }
    }
    // An empty mask would mean "no mask" to Qt, so an empty layer gets a
    // one-pixel region outside the visible area instead.
    if (region.isEmpty()) {
        region = QRegion(-1, -1, 1, 1);
    }
    setMask(region);
}
