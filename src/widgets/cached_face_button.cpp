#include "widgets/cached_face_button.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionButton>
#include <QStylePainter>

CachedFaceButton::CachedFaceButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void CachedFaceButton::paintEvent(QPaintEvent *event) {
    QStyleOptionButton option;
    initStyleOption(&option);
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
    face_ = QPixmap(key.size * key.ratio);
    face_.setDevicePixelRatio(key.ratio);
    face_.fill(Qt::transparent);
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

namespace kept_picture {

void draw(QPainter &painter, const QRegion &region, const QPixmap &picture) {
    if (region.rectCount() <= 1) {
        painter.drawPixmap(0, 0, picture);
        return;
    }
    for (const QRect &piece : region) {
        painter.setClipRect(piece);
        painter.drawPixmap(0, 0, picture);
    }
    painter.setClipping(false);
}

}  // namespace kept_picture
