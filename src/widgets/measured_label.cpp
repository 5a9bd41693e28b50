#include "widgets/measured_label.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

enum class Measure { Hint, Minimum, Height };

// What a plain-text label's measure follows from.
struct Key {
    Measure what;
    int width;
    bool wrap;
    int margin;
    int indent;
    QMargins box;
    int frame;
    QFont font;
    QString text;
    bool operator==(const Key &other) const {
        return what == other.what && width == other.width && wrap == other.wrap && margin == other.margin &&
               indent == other.indent && box == other.box && frame == other.frame && text == other.text &&
               font == other.font;
    }
    friend size_t qHash(const Key &key, size_t seed = 0) {
        return qHashMulti(seed, int(key.what), key.width, key.wrap, key.margin, key.indent, key.box.left(),
                          key.box.top(), key.box.right(), key.box.bottom(), key.frame, key.font, key.text);
    }
};

QHash<Key, QSize> &measures() {
    static QHash<Key, QSize> known;
    return known;
}

template <typename Compute>
QSize measured(const QLabel &label, Measure what, int width, Compute compute) {
    // Only plain text follows from what the key holds.
    if (label.textFormat() != Qt::PlainText || label.text().isEmpty() || !label.pixmap().isNull()) {
        return compute();
    }
    label.ensurePolished();
    const Key key{what,          width, label.wordWrap(), label.margin(), label.indent(), label.contentsMargins(),
                  label.frameWidth(), label.font(), label.text()};
    QHash<Key, QSize> &known = measures();
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    const QSize size = compute();
    // Bounded: a long session sees many texts.
    if (known.size() > 20000) {
        known.clear();
    }
    known.insert(key, size);
    return size;
}

}  // namespace

QSize MeasuredLabel::sizeHint() const {
    return measured(*this, Measure::Hint, 0, [this] { return QLabel::sizeHint(); });
}

QSize MeasuredLabel::minimumSizeHint() const {
    return measured(*this, Measure::Minimum, 0, [this] { return QLabel::minimumSizeHint(); });
}

int MeasuredLabel::heightForWidth(int width) const {
    return measured(*this, Measure::Height, width, [this, width] { return QSize(0, QLabel::heightForWidth(width)); })
        .height();
}

namespace {

// A plain text laid out once for its font, width and alignment. The
// layout follows the line breaking and placing of QPainter::drawText(),
// which a QLabel paints its text with, so the letters land on the same
// pixels; it is only not made again for every paint (with an emoji in the
// text, Qt reads the emoji's picture again each time a text is laid out).
struct Laid {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;   // of the widest line
    qreal height = 0;  // of all lines, leading between them
};

struct LaidKey {
    QString text;
    QFont font;
    int flags;
    QSize box;
    bool operator==(const LaidKey &other) const {
        return flags == other.flags && box == other.box && text == other.text && font == other.font;
    }
    friend size_t qHash(const LaidKey &key, size_t seed = 0) {
        return qHashMulti(seed, key.text, key.font, key.flags, key.box.width(), key.box.height());
    }
};

// Whether the glyphs of `font` are colour pictures (an emoji font's).
bool in_colour(const QRawFont &font, quint32 glyph) {
    static QHash<QString, bool> known;
    const QString key = font.familyName() + QLatin1Char('|') + font.styleName();
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    // A colour font answers with its picture whatever the antialiasing;
    // asking for sub-pixel masks would make Qt warn wherever the screen's
    // sub-pixel layout is unknown (offscreen, a virtual display).
    const bool colour = font.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing).format() ==
                        QImage::Format_ARGB32_Premultiplied;
    return *known.insert(key, colour);
}

// The characters of a laid-out text that are drawn as colour pictures. A
// picture is the same whatever the pen, but Qt keeps a colour glyph's
// images per pen colour, and only for a few colours at a time: texts of
// many colours on one screen had the pictures read again and again.
QList<QTextLayout::FormatRange> pictures_of(const QTextLayout &layout) {
    QList<QTextLayout::FormatRange> pictures;
    const QString &text = layout.text();
    for (int i = 0; i < text.size();) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QList<QGlyphRun> runs = layout.glyphRuns(i, length);
        const bool colour = !runs.isEmpty() && !runs.first().glyphIndexes().isEmpty() &&
                            in_colour(runs.first().rawFont(), runs.first().glyphIndexes().first());
        if (colour) {
            if (!pictures.isEmpty() && pictures.last().start + pictures.last().length == i) {
                pictures.last().length += length;
            } else {
                QTextLayout::FormatRange range;
                range.start = i;
                range.length = length;
                range.format.setForeground(QColor(Qt::black));
                pictures.append(range);
            }
        }
        i += length;
    }
    return pictures;
}

struct Lines {
    qreal width = 0;
    qreal height = 0;
};

// The lines as QPainter::drawText() breaks and places them.
Lines lay_lines(QTextLayout &layout, bool wrap, const QRect &room, qreal leading) {
    const qreal line_width = wrap ? std::max<qreal>(0, room.width()) : qreal(0x01000000);
    Lines lines;
    lines.height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(line_width);
        lines.height += leading;
        // Lines sit on whole pixels.
        lines.height = std::ceil(lines.height);
        line.setPosition(QPointF(0, lines.height));
        lines.height += line.ascent() + line.descent();
        lines.width = std::max(lines.width, line.naturalTextWidth());
        if (lines.height >= room.height()) {
            break;
        }
    }
    layout.endLayout();
    return lines;
}

const Laid &laid_out(const QString &text, const QFont &font, int flags, const QRect &room, const QPaintDevice *device) {
    static QHash<LaidKey, std::shared_ptr<Laid>> known;
    const bool wrap = flags & Qt::TextWordWrap;
    // A wrapped text's lines follow from the box's width, and lines past
    // its height are not laid out.
    const LaidKey key{text, font, flags, room.size()};
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return **found;
    }
    auto laid = std::make_shared<Laid>();
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laid->layout = std::make_unique<QTextLayout>(shown, font, device);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    laid->layout->setTextOption(option);
    laid->layout->setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font, device).leading();
    Lines lines = lay_lines(*laid->layout, wrap, room, leading);
    // The pictures are drawn with one pen, whatever the text's colour.
    const QList<QTextLayout::FormatRange> pictures = pictures_of(*laid->layout);
    if (!pictures.isEmpty()) {
        laid->layout->clearLayout();
        laid->layout->setFormats(pictures);
        lines = lay_lines(*laid->layout, wrap, room, leading);
    }
    const qreal width = lines.width;
    const qreal height = lines.height;
    laid->width = width;
    laid->height = height;
    // Bounded: a long session sees many texts.
    if (known.size() > 2000) {
        known.clear();
    }
    return **known.insert(key, laid);
}

}  // namespace

void MeasuredLabel::paintEvent(QPaintEvent *event) {
    const QString shown = text();
    const Qt::Alignment align = alignment();
    // The plain, enabled, left-to-right text only; anything else is painted
    // as a QLabel paints it.
    const bool plain = textFormat() == Qt::PlainText && !shown.isEmpty() && pixmap().isNull() && !movie() &&
                       isEnabled() && !shown.isRightToLeft() && !(align & (Qt::AlignRight | Qt::AlignJustify)) &&
                       indent() < 0 && !buddy() &&
                       !shown.contains(QLatin1Char('\t')) && !shown.contains(QLatin1Char('\r')) &&
                       !shown.contains(QChar(ushort(0x9c))) && !(textInteractionFlags() & ~Qt::LinksAccessibleByMouse);
    if (!plain) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect room = contentsRect().adjusted(m, m, -m, -m);
    int flags = int(align) | Qt::TextForceLeftToRight;
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const Laid &laid = laid_out(shown, painter.font(), flags, room, this);
    qreal y = 0;
    if (align & Qt::AlignBottom) {
        y = room.height() - laid.height;
    } else if (align & Qt::AlignVCenter) {
        y = (room.height() - laid.height) / 2;
    }
    const QRectF bounds(room.x() + ((align & Qt::AlignHCenter) ? (room.width() - laid.width) / 2 : 0), room.y() + y,
                        laid.width, laid.height);
    const bool clip = !QRectF(room).contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(room, Qt::IntersectClip);
    }
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        const qreal x = (align & Qt::AlignHCenter) ? (room.width() - line.horizontalAdvance()) / 2 : 0;
        line.draw(&painter, QPointF(room.x() + x, room.y() + y));
    }
    if (clip) {
        painter.restore();
    }
}
