/*
 * Paints one tube from shared sprites and turns a press and release into a tap signal. Positions
 * are worked out in design pixels and multiplied by the view's scale only at the end, with the
 * highlight growing them about the body's centre. The setters skip values that change nothing, and
 * the mouse handlers pass a press along through shared flags.
 */
#include "widgets/tube_view.h"

#include "ballsort/tube_description.h"
#include "widgets/tube_sprites.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int BALL_BOTTOM_PADDING = 8;
constexpr int BODY_BOTTOM_MARGIN = 10;

double distance(const QPoint &a, const QPoint &b) { return QLineF(a, b).length(); }

QPoint rounded(const QPointF &point) { return {int(std::lround(point.x())), int(std::lround(point.y()))}; }
}  // namespace

TubeView::TubeView(int index, TubeSprites &sprites, const GlobalTranslations &texts, QWidget *parent)
    : QWidget(parent), index_(index), sprites_(sprites), texts_(texts) {
    setObjectName(QStringLiteral("tube_%1").arg(index));
    // A screen reader names the tube and reads its balls; tapping it is the
    // press of a button.
    setAccessibleName(tube_description::name(index, texts_));
    setAccessibleDescription(tube_description::contents(balls_, capacity_, texts_));
    setFixedSize(scaled_size());
    setAttribute(Qt::WA_NoSystemBackground);
}

void TubeView::set_tube(const BallTube &balls, int capacity) {
    if (capacity != capacity_) {
        capacity_ = capacity;
        setFixedSize(scaled_size());
    } else if (balls == balls_) {
        // Neither the picture nor the spoken description would differ.
        return;
    }
    balls_ = balls;
    setAccessibleDescription(tube_description::contents(balls_, capacity_, texts_));
    update();
}

void TubeView::set_highlighted(bool on) {
    if (on == highlighted_) {
        return;
    }
    highlighted_ = on;
    update();
}

void TubeView::set_scale(double scale) {
    // Written as a negated comparison so that NaN is turned away too; painting divides by the
    // scale, which must stay above zero.
    if (!(scale > 0.0) || scale == scale_) {
        return;
    }
    scale_ = scale;
    setFixedSize(scaled_size());
    update();
}

QSize TubeView::scaled_size() const {
    // A capacity of 4 gives a design size of 70 by 218; at scale 0.5 the widget is 35 by 109.
    const QSize design = view_size(capacity_);
    return {int(std::lround(design.width() * scale_)), int(std::lround(design.height() * scale_))};
}

// In design pixels: the painter draws at the view's scale.
QRectF TubeView::body_rect() const {
    const double height = content_height(capacity_);
    // For capacity 4 the body is at x 10, y 20, sized 50 by 188. The highlight adds 9.4 pixels at
    // each end, which the 10 below the body still hold.
    return {(VIEW_WIDTH - BODY_WIDTH) / 2.0, view_size(capacity_).height() - BODY_BOTTOM_MARGIN - height,
            double(BODY_WIDTH),
            height};
}

void TubeView::paintEvent(QPaintEvent *) {
    ++paint_count_;
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRectF body = body_rect();
    // The selected tube is drawn larger about its centre, and the whole tube
    // at the screen's fit, from sprites made at that size, so every blit
    // stays unscaled.
    const double scale = (highlighted_ ? HIGHLIGHT_SCALE : 1.0) * scale_;
    const QPointF centre = body.center() * scale_;
    // The quotient is the highlight factor alone, as the view's scale is already in both the point
    // and the centre.
    const auto place = [&](const QPointF &point) { return centre + (point * scale_ - centre) * (scale / scale_); };

    const QPointF body_corner = place(body.topLeft());
    const QSize body_size(int(std::lround(body.width() * scale)), int(std::lround(body.height() * scale)));
    painter.drawPixmap(rounded(body_corner), sprites_.body(body_size, scale, highlighted_, ratio));

    const int diameter = int(std::lround(BALL_SIZE * scale));
    const double margin = TubeSprites::BALL_MARGIN * scale;
    const double radius = diameter / 2.0;
    for (int slot = 0; slot < balls_.size(); ++slot) {
        // The sprite's corner lies outside the disc by the shadow margin, so that comes off along
        // with the radius.
        const QPointF corner = ball_centre(slot) - QPointF(radius + margin, radius + margin);
        painter.drawPixmap(rounded(corner), sprites_.ball(balls_.at(slot), diameter, scale, highlighted_, ratio));
    }
}

QPointF TubeView::ball_centre(int slot) const {
    const QRectF body = body_rect();
    const double scale = highlighted_ ? HIGHLIGHT_SCALE : 1.0;
    // With capacity 4 the body ends at 208, so slot 0 is centred at 180 and slot 3, 42 pixels
    // higher per slot, at 54. Selected, slot 0 moves to 186.6.
    const QPointF unscaled(body.center().x(),
                           body.bottom() - BALL_BOTTOM_PADDING - BALL_SIZE / 2.0 - slot * (BALL_SIZE + BALL_GAP));
    return (body.center() + (unscaled - body.center()) * scale) * scale_;
}

void TubeView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press_position_ = event->position().toPoint();
    pressed_ = true;
    dragging_ = false;
    event->accept();
}

void TubeView::mouseMoveEvent(QMouseEvent *event) {
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        distance(event->position().toPoint(), press_position_) > TAP_SLOP) {
        // Stays set until the next press: a finger that strays and comes back does not make a tap.
        dragging_ = true;
    }
    event->accept();
}

void TubeView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    event->accept();
    // Strictly less: a release exactly 15 pixels away, such as 9 across and 12 down, is no tap.
    if (!dragging_ && distance(event->position().toPoint(), press_position_) < TAP_SLOP) {
        emit tapped(index_);
    }
}
