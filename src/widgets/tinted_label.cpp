#include "widgets/tinted_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

#include <array>
#include <cmath>

namespace {

// Rows [top, bottom) of `image` with any ink, and the columns the ink
// spans in them, in the image's device-independent pixels.
QList<QRect> ink_bands(const QImage &image) {
    QList<QRect> bands;
    const qreal ratio = image.devicePixelRatio();
    const int width = image.width();
    int top = -1;
    int left = width;
    int right = -1;
    const auto close_band = [&](int bottom) {
        if (top < 0) {
            return;
        }
        // Whole device-independent pixels that cover the device pixels.
        const QRect device(QPoint(left, top), QPoint(right, bottom - 1));
        const QRectF logical(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio);
        bands.append(logical.toAlignedRect());
        top = -1;
        left = width;
        right = -1;
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) != 0) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
        if (first < 0) {
            close_band(y);
            continue;
        }
        if (top < 0) {
            top = y;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    close_band(image.height());
    return bands;
}

// Whether `text` may hold a glyph drawn in its own colours (an emoji, a
// pictograph): tinting would turn it into a silhouette of the tint. The
// texts come from the tables and content patches, so nothing rules one out.
bool may_hold_colour_glyphs(const QString &text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || (u >= 0x2600 && u <= 0x27BF) || u == 0xFE0F) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool TintedLabel::paints_plainly() const {
    return textFormat() == Qt::PlainText && pixmap().isNull() && !movie() && isEnabled() && indent() < 0 &&
           frameShape() == QFrame::NoFrame && !may_hold_colour_glyphs(text());
}

void TintedLabel::paintEvent(QPaintEvent *event) {
    if (!paints_plainly()) {
        MeasuredLabel::paintEvent(event);
        return;
    }
    const Key key{size(), devicePixelRatioF(), text(), font(), int(alignment()), wordWrap(), margin()};
    if (!(key == key_) || glyphs_.isNull()) {
        make_glyphs(key);
    }
    const QColor colour = tint();
    if (colour != tint_ || tinted_.isNull()) {
        tint_ = colour;
        tint_glyphs();
    }
    // A rectangle at a time, as kept_picture::draw copies a pixmap.
    QPainter painter(this);
    for (const QRect &piece : event->region()) {
        painter.setClipRect(piece);
        painter.drawImage(QPoint(0, 0), tinted_);
    }
}

TintedLabel::~TintedLabel() { delete tint_source_; }

QColor TintedLabel::tint() const {
    if (given_.isValid()) {
        return given_;
    }
    QStyleOption option;
    option.initFrom(this);
    return option.palette.color(foregroundRole());
}

void TintedLabel::set_tint(const QColor &colour) {
    if (colour == given_) {
        return;
    }
    given_ = colour;
    if (glyphs_.isNull() || !paints_plainly() || key_.size != size()) {
        update();
        return;
    }
    // The ink is where it was; only its colour changes.
    for (const QRect &band : std::as_const(ink_)) {
        update(band);
    }
}

QWidget *TintedLabel::tint_source() {
    if (!tint_source_) {
        // Not a child: a child would be laid out and shown with the label.
        tint_source_ = new QWidget;
        tint_source_->setPalette(palette());
        tint_source_->installEventFilter(this);
    }
    return tint_source_;
}

bool TintedLabel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tint_source_ && event->type() == QEvent::PaletteChange) {
        set_tint(tint_source_->palette().color(QPalette::WindowText));
    }
    return MeasuredLabel::eventFilter(watched, event);
}

void TintedLabel::tint_glyphs() {
    // What drawing the glyphs in the colour leaves on a transparent
    // picture: the colour times each pixel's coverage, premultiplied, as
    // the raster engine's own source-in of a solid colour computes it.
    // Only the bands with ink are gone through; the rest stays clear.
    if (tinted_.size() != glyphs_.size()) {
        tinted_ = QImage(glyphs_.size(), QImage::Format_ARGB32_Premultiplied);
        tinted_.setDevicePixelRatio(glyphs_.devicePixelRatio());
        tinted_.fill(Qt::transparent);
    }
    // One premultiplied pixel for each of the 256 coverages.
    const QRgb colour = qPremultiply(tint_.rgba());
    const auto times = [](uint channel, uint alpha) {
        const uint t = channel * alpha + 0x80;
        return int((t + (t >> 8)) >> 8);
    };
    std::array<QRgb, 256> by_coverage;
    for (uint alpha = 0; alpha < 256; ++alpha) {
        by_coverage[alpha] = qRgba(times(qRed(colour), alpha), times(qGreen(colour), alpha),
                                   times(qBlue(colour), alpha), times(qAlpha(colour), alpha));
    }
    const qreal ratio = glyphs_.devicePixelRatio();
    for (const QRect &band : std::as_const(ink_)) {
        const QRect device = QRect(QPointF(band.topLeft() * ratio).toPoint(), QSizeF(band.size() * ratio).toSize())
                                 .intersected(glyphs_.rect());
        for (int y = device.top(); y <= device.bottom(); ++y) {
            const auto *from = reinterpret_cast<const QRgb *>(glyphs_.constScanLine(y));
            auto *to = reinterpret_cast<QRgb *>(tinted_.scanLine(y));
            for (int x = device.left(); x <= device.right(); ++x) {
                to[x] = by_coverage[qAlpha(from[x])];
            }
        }
    }
}

void TintedLabel::make_glyphs(const Key &key) {
    key_ = key;
    glyphs_ = QImage(key.size * key.ratio, QImage::Format_ARGB32_Premultiplied);
    glyphs_.setDevicePixelRatio(key.ratio);
    glyphs_.fill(Qt::transparent);
    {
        QPainter painter(&glyphs_);
        painter.setFont(font());
        const int m = margin();
        const QRect room = contentsRect().adjusted(m, m, -m, -m);
        kept_text::paint(painter, room, text(), {font(), alignment(), wordWrap()}, QBrush(Qt::white), this);
    }
    tinted_ = QImage();
    ink_ = ink_bands(glyphs_);
    ++glyphs_made_;
}
