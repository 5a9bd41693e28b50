#include "widgets/tube_view.h"

#include "ballsort/ball_palette.h"

#include <QFont>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor BODY_FILL = QColor::fromRgbF(0.05f, 0.06f, 0.16f, 0.55f);
const QColor BODY_BORDER = QColor::fromRgbF(0.55f, 0.82f, 1.0f, 0.9f);
const QColor BALL_SHADOW = QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.35f);
constexpr double RIM_LIGHTEN = 0.3;
constexpr int RIM_WIDTH = 2;
constexpr int SHADOW_OFFSET = 2;
constexpr int BALL_BOTTOM_PADDING = 8;
constexpr int BODY_BOTTOM_MARGIN = 10;
constexpr int HIDDEN_MARK_PIXELS = 24;

// How the selected tube is lit: every colour multiplied per channel.
constexpr double HIGHLIGHT_RED = 1.8;
constexpr double HIGHLIGHT_GREEN = 1.8;
constexpr double HIGHLIGHT_BLUE = 1.5;

double distance(const QPoint &a, const QPoint &b) { return QLineF(a, b).length(); }
}  // namespace

TubeView::TubeView(int index, QWidget *parent) : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("tube_%1").arg(index));
    setFixedSize(view_size(capacity_));
    setAttribute(Qt::WA_NoSystemBackground);
}

void TubeView::set_tube(const BallTube &balls, int capacity) {
    if (capacity != capacity_) {
        capacity_ = capacity;
        setFixedSize(view_size(capacity_));
    } else if (balls == balls_) {
        return;
    }
    balls_ = balls;
    update();
}

void TubeView::set_highlighted(bool on) {
    if (on == highlighted_) {
        return;
    }
    highlighted_ = on;
    update();
}

QRectF TubeView::body_rect() const {
    const double height = content_height(capacity_);
    return {(VIEW_WIDTH - BODY_WIDTH) / 2.0, this->height() - BODY_BOTTOM_MARGIN - height, double(BODY_WIDTH),
            height};
}

QColor TubeView::shown(const QColor &colour) const {
    return highlighted_ ? ball_palette::modulated(colour, HIGHLIGHT_RED, HIGHLIGHT_GREEN, HIGHLIGHT_BLUE) : colour;
}

void TubeView::paintEvent(QPaintEvent *) {
    ++paint_count_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF body = body_rect();
    if (highlighted_) {
        const QPointF centre = body.center();
        painter.translate(centre);
        painter.scale(HIGHLIGHT_SCALE, HIGHLIGHT_SCALE);
        painter.translate(-centre);
    }

    // The body is open at the top: a panel whose bottom corners are round,
    // outlined on the left, bottom and right only.
    const double inset = BORDER_WIDTH / 2.0;
    const QRectF edge = body.adjusted(inset, 0, -inset, -inset);
    const double radius = CORNER_RADIUS;
    QPainterPath outline;
    outline.moveTo(edge.topLeft());
    outline.lineTo(edge.left(), edge.bottom() - radius);
    outline.arcTo(QRectF(edge.left(), edge.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    outline.lineTo(edge.right() - radius, edge.bottom());
    outline.arcTo(QRectF(edge.right() - 2 * radius, edge.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, 90);
    outline.lineTo(edge.topRight());

    QPainterPath panel = outline;
    panel.closeSubpath();
    painter.fillPath(panel, shown(BODY_FILL));
    painter.strokePath(outline, QPen(shown(BODY_BORDER), BORDER_WIDTH, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));

    QFont mark_font = font();
    mark_font.setPixelSize(HIDDEN_MARK_PIXELS);
    mark_font.setBold(true);

    const double ball_x = body.center().x() - BALL_SIZE / 2.0;
    double ball_bottom = body.bottom() - BALL_BOTTOM_PADDING;
    for (const int ball : balls_) {
        const QRectF disc(ball_x, ball_bottom - BALL_SIZE, BALL_SIZE, BALL_SIZE);
        ball_bottom -= BALL_SIZE + BALL_GAP;

        painter.setPen(Qt::NoPen);
        painter.setBrush(shown(BALL_SHADOW));
        painter.drawEllipse(disc.translated(SHADOW_OFFSET / 2.0, SHADOW_OFFSET));

        const QColor colour = ball_palette::colour_of(ball);
        const double rim = RIM_WIDTH / 2.0;
        painter.setBrush(shown(colour));
        painter.setPen(QPen(shown(ball_palette::lightened(colour, RIM_LIGHTEN)), RIM_WIDTH));
        painter.drawEllipse(disc.adjusted(rim, rim, -rim, -rim));

        if (BallSortBoard::is_hidden(ball)) {
            painter.setPen(Qt::white);
            painter.setFont(mark_font);
            painter.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
        }
    }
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
    if (!dragging_ && distance(event->position().toPoint(), press_position_) < TAP_SLOP) {
        emit tapped(index_);
    }
}
