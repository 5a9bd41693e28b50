#include "widgets/outlined_label.h"

#include "widgets/screen_kit.h"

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

void OutlinedLabel::paintEvent(QPaintEvent *event) {
    if (!outline_.isValid() || outline_px_ <= 0 || text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString laid_for = QStringLiteral("%1|%2|%3|%4|")
                                 .arg(QString::number(room.width()), font().key(), QString::number(int(alignment())),
                                      QString::number(int(wordWrap()))) +
                             text();
    if (!layout_ || laid_for != layout_key_) {
        layout_ = std::make_shared<QTextLayout>();
        lay_out(*layout_, font(), text(), alignment(), wordWrap(), room.width(), layout_height_);
        layout_key_ = laid_for;
    }
    QTextLayout &layout = *layout_;
    const qreal height = layout_height_;
    QPointF origin(room.left(), room.top());
    if (alignment() & Qt::AlignVCenter) {
        origin.ry() += (room.height() - height) / 2;
    } else if (alignment() & Qt::AlignBottom) {
        origin.ry() += room.height() - height;
    }

    // The edge is the text's own shape (letters and pictures alike) in the
    // outline colour, laid round it in every direction. It is made once
    // per text, size and colour.
    const qreal dpr = devicePixelRatioF();
    const int pad = int(std::ceil(outline_px_));
    // The text goes last and is not an argument: a "%1" in it stays text.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|")
                            .arg(QString::number(room.width()), QString::number(room.height()), font().key(),
                                 outline_.name(QColor::HexArgb), QString::number(outline_px_), QString::number(dpr)) +
                        text();
    if (key != edge_key_) {
        const QSize logical(room.width() + 2 * pad, int(std::ceil(height)) + 2 * pad);
        QImage shape(logical * dpr, QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(dpr);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setPen(Qt::black);
            layout.draw(&p, QPointF(pad, pad));
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRect(QPoint(0, 0), logical), outline_);
        }
        QImage edge(shape.size(), QImage::Format_ARGB32_Premultiplied);
        edge.setDevicePixelRatio(dpr);
        edge.fill(Qt::transparent);
        {
            QPainter p(&edge);
            constexpr int STEPS = 16;
            for (int i = 0; i < STEPS; ++i) {
                const qreal angle = 2 * M_PI * i / STEPS;
                p.drawImage(QPointF(outline_px_ * std::cos(angle), outline_px_ * std::sin(angle)), shape);
            }
        }
        edge_ = QPixmap::fromImage(edge);
        edge_key_ = key;
    }
    QPainter painter(this);
    painter.drawPixmap(origin - QPointF(pad, pad), edge_);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, origin);
}
