#include "widgets/scale_fade_effect.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace {

// Qt's own rule for a widget that paints every pixel of its rectangle.
bool is_opaque(const QWidget *widget) {
    if (widget->graphicsEffect()) {
        return false;
    }
    if (widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->testAttribute(Qt::WA_PaintOnScreen)) {
        return true;
    }
    if (!widget->autoFillBackground()) {
        return false;
    }
    const QBrush &brush = widget->palette().brush(widget->backgroundRole());
    return brush.style() != Qt::NoBrush && brush.isOpaque();
}

void collect_opaque(const QWidget *widget, const QPoint &offset, QRegion &out) {
    for (const QObject *object : widget->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        if (!child || child->isWindow() || !child->isVisible()) {
            continue;
        }
        const QPoint at = offset + child->pos();
        if (is_opaque(child)) {
            QRegion area(child->rect());
            if (!child->mask().isEmpty()) {
                area &= child->mask();
            }
            out += area.translated(at);
        } else {
            collect_opaque(child, at, out);
        }
    }
}

}  // namespace

ScaleFadeEffect::ScaleFadeEffect(QWidget *target) : QGraphicsEffect(target), target_(target) {}

QRegion ScaleFadeEffect::opaque_descendants(const QWidget *widget) {
    QRegion out;
    if (widget) {
        collect_opaque(widget, QPoint(0, 0), out);
        out &= widget->rect();
    }
    return out;
}

void ScaleFadeEffect::paint_uncovered_background(QPainter *painter, const QRegion &holes) {
    QWidget *parent = target_ ? target_->parentWidget() : nullptr;
    if (!parent || holes.isEmpty()) {
        return;
    }
    // The painter is in the target's coordinates; the parent paints only
    // itself (no children, so never this widget again).
    painter->save();
    parent->render(painter, holes.boundingRect().topLeft(), holes.translated(target_->pos()),
                   QWidget::DrawWindowBackground);
    painter->restore();
}

void ScaleFadeEffect::set_opacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity != opacity_) {
        opacity_ = opacity;
        update();
    }
}

void ScaleFadeEffect::set_scale(qreal scale) {
    scale = std::max(scale, 0.0);
    if (scale != scale_) {
        const bool grows_past_item = scale > 1.0 || scale_ > 1.0;
        scale_ = scale;
        if (grows_past_item) {
            updateBoundingRect();
        }
        update();
    }
}

QRectF ScaleFadeEffect::boundingRectFor(const QRectF &rect) const {
    if (scale_ <= 1.0) {
        return rect;
    }
    QRectF grown(0, 0, rect.width() * scale_, rect.height() * scale_);
    grown.moveCenter(rect.center());
    return grown;
}

void ScaleFadeEffect::draw(QPainter *painter) {
    if (is_pass_through()) {
        drawSource(painter);
        return;
    }
    const QRegion holes = opaque_descendants(target_);
    // The widget's painting is clipped to leave those places out as well
    // (Qt expects the opaque descendants to paint them in place): widen
    // the clip for this drawing and put it back afterwards.
    QPaintEngine *engine = painter->paintEngine();
    const QRegion system_clip = engine ? engine->systemClip() : QRegion();
    const bool widen = !holes.isEmpty() && !system_clip.isEmpty();
    if (widen) {
        engine->setSystemClip(system_clip + painter->deviceTransform().map(holes));
    }
    painter->save();
    paint_uncovered_background(painter, holes);
    if (opacity_ > 0.0 && scale_ > 0.0) {
        draw_scaled(painter);
    }
    painter->restore();
    if (widen) {
        engine->setSystemClip(system_clip);
    }
}

void ScaleFadeEffect::draw_scaled(QPainter *painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull()) {
        return;
    }
    const QPointF centre = painter->worldTransform().map(sourceBoundingRect(Qt::LogicalCoordinates).center());
    QTransform about_centre;
    about_centre.translate(centre.x(), centre.y());
    about_centre.scale(scale_, scale_);
    about_centre.translate(-centre.x(), -centre.y());

    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setWorldTransform(about_centre);
    painter->drawPixmap(offset, pixmap);
}
