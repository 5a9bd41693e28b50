#include "widgets/scale_fade_effect.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <limits>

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

ScaleFadeEffect::ScaleFadeEffect(QWidget *target) : QGraphicsEffect(target), target_(target) {
    if (target) {
        target->installEventFilter(this);
    }
}

bool ScaleFadeEffect::eventFilter(QObject *watched, QEvent *event) {
    if (watched == target_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        // Whatever changed while it was hidden was never marked.
        picture_ = QPixmap();
    }
    return QGraphicsEffect::eventFilter(watched, event);
}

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

QPixmap ScaleFadeEffect::source_picture(QPainter *painter, QPoint *offset) {
    // The place and pixel ratio the picture would be made for now: a
    // picture made for another (the widget moved on the window, a grab into
    // another device, an overshooting scale that pads it) is made again.
    const QRect area = boundingRectFor(sourceBoundingRect(Qt::DeviceCoordinates)).toAlignedRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    // Shared means the pixmap cache still holds it: nothing under the
    // effect has been marked for repainting since it was made.
    const bool still_shown = !picture_.isNull() && !picture_.isDetached() && area == picture_area_ &&
                             ratio == picture_ratio_ && target_ && target_->isVisible();
    if (!still_shown) {
        picture_ = QPixmap();
        picture_ = sourcePixmap(Qt::DeviceCoordinates, &picture_offset_, QGraphicsEffect::PadToEffectiveBoundingRect);
        picture_area_ = area;
        picture_ratio_ = ratio;
        ++source_renders_;
        if (picture_.isDetached()) {
            // Too large for the cache as it stands: nothing would tell a
            // change. Made room for, it is kept from the next frame on.
            make_room_for(picture_);
        }
    }
    *offset = picture_offset_;
    return picture_;
}

void ScaleFadeEffect::make_room_for(const QPixmap &pixmap) {
    if (pixmap.isNull()) {
        return;
    }
    // Twice the picture, so that the window's other cached pictures (style
    // backgrounds, icons) do not push it out at once.
    const qint64 needed_kb = qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8 / 1024 * 2;
    if (needed_kb > QPixmapCache::cacheLimit()) {
        QPixmapCache::setCacheLimit(int(std::min<qint64>(needed_kb, std::numeric_limits<int>::max())));
    }
}

void ScaleFadeEffect::draw_scaled(QPainter *painter) {
    QPoint offset;
    const QPixmap pixmap = source_picture(painter, &offset);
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
