/*
 * Draws a rounded panel and its fading glow into a picture kept for the current size, and copies
 * that picture whenever the widget repaints. A setter stores its value, rebuilds the picture
 * through render() and then asks for a repaint; a resize rebuilds it as well. The content margins
 * follow the glow width, so a layout keeps children inside the panel's edge.
 */
#include "widgets/glow_panel.h"

#include "widgets/cached_face_button.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

GlowPanel::GlowPanel(QWidget *parent) : QWidget(parent) {
    setContentsMargins(glow_size_, glow_size_, glow_size_, glow_size_);
}

void GlowPanel::set_colours(const QColor &fill, const QColor &border, const QColor &glow) {
    fill_ = fill;
    border_ = border;
    glow_ = glow;
    render();
    update();
}

void GlowPanel::set_radius(int radius) {
    radius_ = radius;
    render();
    update();
}

void GlowPanel::set_glow_size(int pixels) {
    glow_size_ = std::max(0, pixels);
    setContentsMargins(glow_size_, glow_size_, glow_size_, glow_size_);
    render();
    update();
}

void GlowPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    render();
}

void GlowPanel::render() {
    if (size().isEmpty()) {
        // A null picture is what paintEvent takes as nothing to draw.
        picture_ = QPixmap();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    picture_ = QPixmap(size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF panel = QRectF(rect()).adjusted(glow_size_, glow_size_, -glow_size_, -glow_size_);
    // Rings that grow outward and fade: a glow without a blur pass.
    painter.setBrush(Qt::NoBrush);
    for (int ring = glow_size_; ring > 0; --ring) {
        QColor colour = glow_;
        // Squaring makes the glow drop quickly near the panel: at glow size 16 the innermost ring
        // gets 0.22 * (16/17)^2, about 0.195 alpha, and the outermost 0.22 * (1/17)^2, under
        // 0.001.
        const double fade = 1.0 - double(ring) / double(glow_size_ + 1);
        colour.setAlphaF(float(0.22 * fade * fade));
        painter.setPen(QPen(colour, 2.0));
        painter.drawRoundedRect(panel.adjusted(-ring, -ring, ring, ring), radius_ + ring, radius_ + ring);
    }
    painter.setPen(QPen(border_, 2.0));
    painter.setBrush(fill_);
    painter.drawRoundedRect(panel, radius_, radius_);
}

void GlowPanel::paintEvent(QPaintEvent *event) {
    if (picture_.isNull()) {
        return;
    }
    // Piece by piece: the decoration behind asks for many small pieces.
    QPainter painter(this);
    kept_picture::draw(painter, event->region(), picture_);
}
