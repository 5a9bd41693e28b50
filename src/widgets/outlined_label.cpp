#include "widgets/outlined_label.h"

#include "widgets/screen_kit.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The text's lines as a QLabel breaks them; `height` gets their height.
void lay_out(QTextLayout &layout, const QFont &font, const QString &text, Qt::Alignment alignment, bool wrap,
             int width, qreal &height) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

}  // namespace

OutlinedLabel::OutlinedLabel(QWidget *parent) : MeasuredLabel(parent) { setTextFormat(Qt::PlainText); }

void OutlinedLabel::set_outline(const QColor &colour, double design_width) {
    outline_ = colour;
    design_width_ = design_width;
    screen_kit::follow_scale(this, [this](const ScreenScale &scale) {
        outline_px_ = std::max(1.0, design_width_ * scale.factor());
        // The edge lies round the letters: keep room for it on every side.
        setMargin(int(std::ceil(outline_px_)));
        update();
    });
}

namespace {

// A line as shown: its edge with its letters over it, drawn with the
// corner of the edge at `within` (a fraction of a pixel) of the picture's.
struct Shown {
    // An image, not a pixmap: kept for the run, it may outlive the
    // application.
    QImage picture;
    QPointF within;
    qreal height = 0;  // of the text's lines
};

// Draws the line of `text` for `room` (its size only): the edge is the
// text's own shape (letters and pictures alike) in the outline colour,
// laid round it in every direction, and the letters go over it in `pen`,
// as they were laid over the edge on the screen.
// `start` is where the room starts within a pixel.
Shown draw_line(const QString &text, const QFont &font, Qt::Alignment alignment, bool wrap, const QSize &room,
                const QColor &outline, qreal outline_px, const QColor &pen, qreal dpr, const QPointF &start) {
    Shown shown;
    QTextLayout layout;
    lay_out(layout, font, text, alignment, wrap, room.width(), shown.height);
    const int pad = int(std::ceil(outline_px));
    QPointF origin = start;
    if (alignment & Qt::AlignVCenter) {
        origin.ry() += (room.height() - shown.height) / 2;
    } else if (alignment & Qt::AlignBottom) {
        origin.ry() += room.height() - shown.height;
    }
    const QPointF corner = origin - QPointF(pad, pad);
    shown.within = corner - QPointF(std::floor(corner.x() * dpr) / dpr, std::floor(corner.y() * dpr) / dpr);

    const QSize logical(room.width() + 2 * pad, int(std::ceil(shown.height)) + 2 * pad);
    QImage shape(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(dpr);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(pad, pad));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRect(QPoint(0, 0), logical), outline);
    }
    QImage edge(shape.size(), QImage::Format_ARGB32_Premultiplied);
    edge.setDevicePixelRatio(dpr);
    edge.fill(Qt::transparent);
    {
        QPainter p(&edge);
        constexpr int STEPS = 16;
        for (int i = 0; i < STEPS; ++i) {
            const qreal angle = 2 * M_PI * i / STEPS;
            p.drawImage(QPointF(outline_px * std::cos(angle), outline_px * std::sin(angle)), shape);
        }
    }
    // One pixel more each way: the edge sits a fraction of a pixel in.
    QImage whole(edge.size() + QSize(1, 1) * int(std::ceil(dpr)), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(dpr);
    whole.fill(Qt::transparent);
    {
        QPainter p(&whole);
        p.drawImage(shown.within, edge);
        p.setPen(pen);
        layout.draw(&p, shown.within + QPointF(pad, pad));
    }
    shown.picture = whole;
    return shown;
}

}  // namespace

void OutlinedLabel::paintEvent(QPaintEvent *event) {
    if (!outline_.isValid() || outline_px_ <= 0 || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const qreal dpr = devicePixelRatioF();
    const QColor pen = palette().color(foregroundRole());
    // The line is drawn once per text, size, font, colours and scale, for
    // every label of the run (the ranking's prize pool line is made anew
    // each time the screen opens, and painted at every frame of its
    // entrance): laying a text out and drawing it read the pictures of its
    // emoji again each time. Where the room lies within a pixel counts too.
    // The text goes last and is not an argument: a "%1" in it stays text.
    const QPointF start((room.left() * dpr - std::floor(room.left() * dpr)) / dpr,
                        (room.top() * dpr - std::floor(room.top() * dpr)) / dpr);
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7|%8|%9|")
                            .arg(QString::number(room.width()), QString::number(room.height()), font().key(),
                                 QString::number(int(alignment())), QString::number(int(wordWrap())),
                                 outline_.name(QColor::HexArgb), QString::number(outline_px_), QString::number(dpr),
                                 pen.name(QColor::HexArgb)) +
                        QStringLiteral("%1,%2|").arg(start.x()).arg(start.y()) + text();
    static QHash<QString, Shown> lines;
    auto found = lines.constFind(key);
    if (found == lines.constEnd()) {
        // Bounded: a long session sees many lines.
        if (lines.size() > 32) {
            lines.clear();
        }
        found = lines.insert(key, draw_line(text(), font(), alignment(), wordWrap(), room.size(), outline_,
                                            outline_px_, pen, dpr, start));
    }
    const Shown &shown = *found;
    const int pad = int(std::ceil(outline_px_));
    QPointF origin(room.left(), room.top());
    if (alignment() & Qt::AlignVCenter) {
        origin.ry() += (room.height() - shown.height) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        origin.ry() += room.height() - shown.height;
    }
    QPainter painter(this);
    painter.drawImage(origin - QPointF(pad, pad) - shown.within, shown.picture);
}
