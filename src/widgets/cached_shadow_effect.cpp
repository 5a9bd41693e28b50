#include "widgets/cached_shadow_effect.h"

#include <QAbstractButton>
#include <QBackingStore>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

int even_up(int n) {
    return n + (n & 1);
}

}  // namespace

CachedShadowEffect::CachedShadowEffect(QWidget *target) : QGraphicsDropShadowEffect(target), target_(target) {}

CachedShadowEffect::WidgetLook CachedShadowEffect::look_of(const QWidget &widget) {
    WidgetLook look;
    look.enabled = widget.isEnabled();
    look.active = widget.isActiveWindow();
    look.hovered = widget.underMouse();
    look.focused = widget.hasFocus();
    look.font = widget.font();
    look.palette = widget.palette().cacheKey();
    look.style_sheet = widget.styleSheet();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        look.down = button->isDown();
        look.checked = button->isChecked();
        look.text = button->text();
        look.icon = button->icon().cacheKey();
    }
    return look;
}

void CachedShadowEffect::draw(QPainter *painter) {
    // Qt hands over an inactive painter when an ancestor's effect paints
    // straight as well; the widget can still paint itself then.
    if (!target_ || !painter->isActive() || (blurRadius() <= 0 && offset().isNull())) {
        drawSource(painter);
        return;
    }
    // The place of the plain effect's picture: the widget in device
    // coordinates, padded to the effect's bounds.
    const QRect area = boundingRectFor(sourceBoundingRect(Qt::DeviceCoordinates)).toAlignedRect();
    if (area.isEmpty()) {
        return;
    }
    const Key key{area.size(), painter->device()->devicePixelRatio(), color(), blurRadius(), offset(),
                  look_of(*target_)};
    const bool kept = bring_forward(key);
    // Qt paints the widget straight (drawSource) in the right place only
    // into the window itself: rendered into a picture (a grab, or a screen
    // under an entrance effect) the widget lands off its place or not at
    // all. There the widget's own picture is drawn, as the plain effect does.
    const bool straight = paints_into_window(*painter);
    QImage picture;
    if (!straight || !kept) {
        picture = widget_picture(*painter, area, key.ratio);
    }
    if (!kept) {
        keep(Look{key, blurred_shadow(picture)});
    }

    // Device pixels at a device position, as the plain effect draws.
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(area.topLeft(), looks_.constFirst().shadow);
    if (!straight) {
        painter->drawImage(area.topLeft(), picture);
    }
    painter->setWorldTransform(restore);
    if (straight) {
        // Only where the window repaints, and no picture of the whole widget.
        drawSource(painter);
    }
}

bool CachedShadowEffect::bring_forward(const Key &key) {
    const auto kept =
        std::find_if(looks_.cbegin(), looks_.cend(), [&key](const Look &look) { return look.key == key; });
    if (kept == looks_.cend()) {
        return false;
    }
    looks_.move(kept - looks_.cbegin(), 0);
    return true;
}

void CachedShadowEffect::keep(Look look) {
    ++blur_count_;
    looks_.prepend(std::move(look));
    if (looks_.size() > LOOKS_KEPT) {
        looks_.removeLast();
    }
}

bool CachedShadowEffect::paints_into_window(const QPainter &painter) const {
    QBackingStore *store = target_->window()->backingStore();
    return store && painter.device() == store->paintDevice();
}

QImage CachedShadowEffect::widget_picture(const QPainter &painter, const QRect &area, qreal ratio) const {
    // What the plain effect blurs: the widget with its children and without
    // the effect, over `area`, in device pixels. Made here rather than by
    // sourcePixmap(), which also leaves the picture in the pixmap cache, and
    // drawSource() would then paint that stale picture, at the place of the
    // frame it was made in, instead of the widget.
    QImage picture(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const QPoint origin = painter.worldTransform().map(QPoint(0, 0));
    target_->render(&picture, origin - area.topLeft(), QRegion(), QWidget::DrawChildren);
    return picture;
}

QImage CachedShadowEffect::blurred_shadow(const QImage &picture) const {
    // Qt's drop shadow, on a scene that holds the widget's picture. That
    // effect paints the shadow under the picture; here the shadow is moved
    // clear of it, and only the shadow is kept. The moves are even: the
    // blur takes the pixels two by two, and must take the same pairs as
    // under the widget.
    //
    // The plain effect blurs in device pixels with the radius as given and
    // moves the shadow by `offset` device-independent pixels: the same here,
    // on a copy without a pixel ratio of its own.
    const qreal ratio = picture.devicePixelRatio();
    QImage device_picture = picture;
    device_picture.setDevicePixelRatio(1.0);
    const QSize size = device_picture.size();
    const QPointF own_offset = offset() * ratio;
    const int reach = qCeil(blurRadius()) + 1;
    const QPoint apart(even_up(reach + qCeil(qAbs(own_offset.x()))),
                       even_up(size.height() + reach + qCeil(qAbs(own_offset.y()))));

    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(QPixmap::fromImage(device_picture));
    auto *shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(color());
    shadow->setBlurRadius(blurRadius());
    shadow->setOffset(own_offset + QPointF(apart));
    item->setGraphicsEffect(shadow);

    QImage canvas(QSize(apart.x(), apart.y()) + size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    scene.render(&painter, QRectF(canvas.rect()), QRectF(canvas.rect()));
    painter.end();

    QImage result = canvas.copy(QRect(apart, size));
    if (color().red() == 0 && color().green() == 0 && color().blue() == 0) {
        // A black shadow is all in its alpha: a quarter of the memory.
        result.convertTo(QImage::Format_Alpha8);
    }
    result.setDevicePixelRatio(ratio);
    return result;
}
