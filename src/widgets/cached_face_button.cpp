/*
 * Keeps a drawn picture of a widget and repaints by copying from it. Each paintEvent() compares
 * what the picture was drawn for with what the widget needs now, redraws it through the style when
 * they differ or no picture is held, and copies the requested region with kept_picture::draw(). A
 * style change cannot be seen in that comparison, so changeEvent() drops the picture instead.
 */
#include "widgets/cached_face_button.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QStylePainter>

CachedFaceButton::CachedFaceButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void CachedFaceButton::paintEvent(QPaintEvent *event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    // The key is read from the option the style itself draws from, so pressing, hovering or
    // disabling the button changes the key at the next paint without any handling of its own.
    const FaceKey key{option.rect.size(),
                      devicePixelRatioF(),
                      int(option.state),
                      int(option.features),
                      option.text,
                      option.icon.cacheKey(),
                      option.iconSize,
                      option.palette.cacheKey(),
                      font(),
                      option.direction};
    if (face_.isNull() || !(key == face_key_)) {
        draw_face(key);
    }
    QPainter painter(this);
    kept_picture::draw(painter, event->region(), face_);
}

void CachedFaceButton::draw_face(const FaceKey &key) {
    face_key_ = key;
    ++face_draws_;
    // The pixmap is sized in device pixels: 100 by 40 at a ratio of 2 becomes 200 by 80. Setting
    // the ratio on it lets the style keep drawing in widget coordinates.
    face_ = QPixmap(key.size * key.ratio);
    face_.setDevicePixelRatio(key.ratio);
    // A new pixmap's contents are undefined, and the parts the style leaves unpainted, such as
    // rounded corners, must let the background through.
    face_.fill(Qt::transparent);
    // An empty size yields a null pixmap, which no painter can be opened on.
    if (key.size.isEmpty()) {
        return;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    // What a painter opened on the button itself starts with.
    QStylePainter painter(&face_, this);
    painter.setFont(font());
    painter.setPen(QPen(palette().brush(foregroundRole()), 1));
    painter.setBackground(palette().brush(backgroundRole()));
    painter.setLayoutDirection(layoutDirection());
    painter.drawControl(QStyle::CE_PushButton, option);
}

void CachedFaceButton::changeEvent(QEvent *event) {
    // A new style sheet (the button's or an ancestor's) draws another face
    // from the same key.
    if (event->type() == QEvent::StyleChange) {
        face_ = QPixmap();
    }
    QPushButton::changeEvent(event);
}

CachedStyledPanel::CachedStyledPanel(QWidget *parent) : QWidget(parent) {}

void CachedStyledPanel::paintEvent(QPaintEvent *event) {
    const qreal ratio = devicePixelRatioF();
    // The null test covers both the first paint and a picture dropped by changeEvent().
    if (background_.isNull() || drawn_size_ != size() || drawn_ratio_ != ratio ||
        drawn_palette_ != palette().cacheKey()) {
        drawn_size_ = size();
        drawn_ratio_ = ratio;
        drawn_palette_ = palette().cacheKey();
        ++background_draws_;
        background_ = QPixmap(size() * ratio);
        background_.setDevicePixelRatio(ratio);
        background_.fill(Qt::transparent);
        QStyleOption option;
        option.initFrom(this);
        QPainter painter(&background_);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QPainter painter(this);
    kept_picture::draw(painter, event->region(), background_);
}

void CachedStyledPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::StyleChange) {
        background_ = QPixmap();
    }
    QWidget::changeEvent(event);
}

namespace kept_picture {

void draw(QPainter &painter, const QRegion &region, const QPixmap &picture) {
    // Inside a paint event the painter is already clipped to the region, so a single rectangle
    // needs no clip of its own.
    if (region.rectCount() <= 1) {
        painter.drawPixmap(0, 0, picture);
        return;
    }
    // The rectangles of a region do not overlap, so translucent pixels are blended just once.
    for (const QRect &piece : region) {
        painter.setClipRect(piece);
        painter.drawPixmap(0, 0, picture);
    }
    // This turns clipping off altogether rather than restoring an earlier clip, so a caller that
    // had set its own must set it again.
    painter.setClipping(false);
}

}  // namespace kept_picture
