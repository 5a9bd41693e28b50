#include "widgets/measured_label.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A label's text box, as its font metrics give it: the one costly part of
// a label's measure, and the only one kept. Everything it follows from is
// in the key; the rest of a measure (the label's margins, indent, frame,
// minimum and maximum sizes) is worked out afresh at each call, so a label
// whose box or limits change after it was measured is measured anew, and
// labels of one text in different boxes never share a measure.
struct Key {
    int width;    // the text's room; -1 on one line
    bool trying;  // the preferred size of a wrapped text: narrower rooms tried
    int flags;
    QFont font;
    QString text;
    bool operator==(const Key &other) const {
        return width == other.width && trying == other.trying && flags == other.flags && text == other.text &&
               font == other.font;
    }
    friend size_t qHash(const Key &key, size_t seed = 0) {
        return qHashMulti(seed, key.width, key.trying, key.flags, key.font, key.text);
    }
};

QRect text_box(const QFontMetrics &metrics, const Key &key) {
    static QHash<Key, QRect> known;
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    const int w = key.width;
    QRect box = metrics.boundingRect(0, 0, w, 2000, key.flags, key.text);
    if (key.trying && box.height() < 4 * metrics.lineSpacing() && box.width() > w / 2) {
        box = metrics.boundingRect(0, 0, w / 2, 2000, key.flags, key.text);
    }
    if (key.trying && box.height() < 2 * metrics.lineSpacing() && box.width() > w / 4) {
        box = metrics.boundingRect(0, 0, w / 4, 2000, key.flags, key.text);
    }
    // Bounded: a long session sees many texts.
    if (known.size() > 20000) {
        known.clear();
    }
    known.insert(key, box);
    return box;
}

// Whether a label's measure is worked out here: a plain text, neither
// selectable nor empty, and no picture (a selectable text is measured
// through a text document, as are rich texts).
bool measured_here(const QLabel &label) {
    return label.textFormat() == Qt::PlainText && !label.text().isEmpty() && label.pixmap().isNull() &&
           !label.movie() && label.picture().isNull() &&
           !(label.textInteractionFlags() & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
}

// A plain-text label's size when it is `w` wide (-1: its preferred size,
// 0: its narrowest), worked out as QLabel works it out.
QSize size_for_width(const QLabel &label, int w) {
    if (label.minimumWidth() > 0) {
        w = std::max(w, label.minimumWidth());
    }
    const QMargins box = label.contentsMargins();
    const QSize around(box.left() + box.right(), box.top() + box.bottom());
    const QString &text = label.text();
    const QFontMetrics metrics = label.fontMetrics();
    int hextra = 2 * label.margin();
    int vextra = hextra;
    // A label always expands its tabs.
    const int align =
        int(QStyle::visualAlignment(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, label.alignment())) |
        Qt::TextExpandTabs | (label.wordWrap() ? int(Qt::TextWordWrap) : 0);
    int indent = label.indent();
    // A framed label without an indent of its own keeps an x's width in.
    if (indent < 0 && label.frameWidth()) {
        indent = metrics.horizontalAdvance(QLatin1Char('x')) - 2 * label.margin();
    }
    if (indent > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight)) {
            hextra += indent;
        }
        if (align & (Qt::AlignTop | Qt::AlignBottom)) {
            vextra += indent;
        }
    }
    // Centring only moves the text.
    int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    // A label with a buddy shows its ampersand as a shortcut's mark.
    if (label.buddy() && text.contains(QLatin1Char('&'))) {
        flags |= Qt::TextShowMnemonic;
        QStyleOption option;
        option.initFrom(&label);
        if (!label.style()->styleHint(QStyle::SH_UnderlineShortcut, &option, &label)) {
            flags |= Qt::TextHideMnemonic;
        }
    }
    const bool trying = w < 0 && (align & Qt::TextWordWrap);
    if (trying) {
        w = std::min(metrics.averageCharWidth() * 80, label.maximumWidth());
    } else if (w < 0) {
        w = 2000;
    }
    w -= hextra + around.width();
    const QRect text_room = text_box(metrics, Key{w, trying, flags, label.font(), text});
    return (QSize(text_room.width() + hextra, text_room.height() + vextra) + around).expandedTo(label.minimumSize());
}

}  // namespace

QSize MeasuredLabel::sizeHint() const {
    if (!measured_here(*this)) {
        return QLabel::sizeHint();
    }
    ensurePolished();
    return size_for_width(*this, -1);
}

QSize MeasuredLabel::minimumSizeHint() const {
    if (!measured_here(*this)) {
        return QLabel::minimumSizeHint();
    }
    ensurePolished();
    // One line's height, never above the preferred size's, and as narrow
    // as the text gets.
    const int height = std::min(size_for_width(*this, QWIDGETSIZE_MAX).height(), size_for_width(*this, -1).height());
    return QSize(size_for_width(*this, 0).width(), height);
}

int MeasuredLabel::heightForWidth(int width) const {
    if (!measured_here(*this)) {
        return QLabel::heightForWidth(width);
    }
    ensurePolished();
    return size_for_width(*this, width).height();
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

// Whether a text is painted from a kept layout: plain left-to-right text,
// aligned left or centred, without tabs or line feeds of the old kind.
bool laid_out_plainly(const QString &shown, Qt::Alignment align) {
    return !shown.isEmpty() && !shown.isRightToLeft() && !(align & (Qt::AlignRight | Qt::AlignJustify)) &&
           !shown.contains(QLatin1Char('\t')) && !shown.contains(QLatin1Char('\r')) &&
           !shown.contains(QChar(ushort(0x9c)));
}

// Paints a text that is laid out plainly in `room` with the painter's pen.
void paint_laid(QPainter &painter, const QRect &room, const QString &shown, const QFont &font, Qt::Alignment align,
                bool wrap, const QPaintDevice *device) {
    int flags = int(align) | Qt::TextForceLeftToRight;
    if (wrap) {
        flags |= Qt::TextWordWrap;
    }
    const Laid &laid = laid_out(shown, font, flags, room, device);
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

}  // namespace

void MeasuredLabel::paintEvent(QPaintEvent *event) {
    const QString shown = text();
    const Qt::Alignment align = alignment();
    // The plain, enabled, left-to-right text only; anything else is painted
    // as a QLabel paints it.
    const bool plain = textFormat() == Qt::PlainText && pixmap().isNull() && !movie() && isEnabled() &&
                       indent() < 0 && !buddy() && !(textInteractionFlags() & ~Qt::LinksAccessibleByMouse) &&
                       laid_out_plainly(shown, align);
    if (!plain) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect room = contentsRect().adjusted(m, m, -m, -m);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    paint_laid(painter, room, shown, painter.font(), align, wordWrap(), this);
}

namespace {

enum class Sized { Hint, Minimum, Height };

// What a plain text's measure as a label follows from.
struct SizedKey {
    Sized what;
    int width;
    int flags;
    QFont font;
    QString text;
    bool operator==(const SizedKey &other) const {
        return what == other.what && width == other.width && flags == other.flags && text == other.text &&
               font == other.font;
    }
    friend size_t qHash(const SizedKey &key, size_t seed = 0) {
        return qHashMulti(seed, int(key.what), key.width, key.flags, key.font, key.text);
    }
};

// A label left unaligned sits at the left, centred from top to bottom.
Qt::Alignment aligned(const kept_text::Look &look) {
    return look.alignment ? look.alignment : Qt::AlignLeft | Qt::AlignVCenter;
}

// The flags a label measures its text with: its alignment but for the
// centring (which only moves the text), its wrapping and tab expansion.
int sizing_flags(const QString &text, const kept_text::Look &look) {
    const Qt::Alignment align = aligned(look);
    int flags = int(QStyle::visualAlignment(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, align)) |
                Qt::TextExpandTabs;
    if (look.wrap) {
        flags |= Qt::TextWordWrap;
    }
    return flags & ~(Qt::AlignVCenter | Qt::AlignHCenter);
}

// A label's size for its text at `width` (-1: its preferred size, which for
// wrapped text tries narrower boxes while the text stays short).
QSize size_at(const QString &text, const kept_text::Look &look, int width) {
    const QFontMetrics metrics(look.font);
    if (text.isEmpty()) {
        // A label whose text was never set measures one character.
        return QSize(metrics.averageCharWidth(), metrics.lineSpacing());
    }
    const int flags = sizing_flags(text, look);
    const bool try_width = width < 0 && look.wrap;
    int w = width;
    if (try_width) {
        w = std::min(metrics.averageCharWidth() * 80, QWIDGETSIZE_MAX);
    } else if (w < 0) {
        w = 2000;
    }
    QRect box = metrics.boundingRect(0, 0, w, 2000, flags, text);
    if (try_width && box.height() < 4 * metrics.lineSpacing() && box.width() > w / 2) {
        box = metrics.boundingRect(0, 0, w / 2, 2000, flags, text);
    }
    if (try_width && box.height() < 2 * metrics.lineSpacing() && box.width() > w / 4) {
        box = metrics.boundingRect(0, 0, w / 4, 2000, flags, text);
    }
    return box.size();
}

QSize sized(const QString &text, const kept_text::Look &look, Sized what, int width) {
    static QHash<SizedKey, QSize> known;
    const SizedKey key{what, width, sizing_flags(text, look), look.font, text};
    const auto found = known.constFind(key);
    if (found != known.constEnd()) {
        return *found;
    }
    QSize size;
    switch (what) {
    case Sized::Hint:
        size = size_at(text, look, -1);
        break;
    case Sized::Minimum:
        if (text.isEmpty()) {
            size = size_at(text, look, -1);
        } else {
            size = QSize(size_at(text, look, 0).width(),
                         std::min(size_at(text, look, QWIDGETSIZE_MAX).height(), size_at(text, look, -1).height()));
        }
        break;
    case Sized::Height:
        size = QSize(0, size_at(text, look, width).height());
        break;
    }
    // Bounded: a long session sees many texts.
    if (known.size() > 20000) {
        known.clear();
    }
    known.insert(key, size);
    return size;
}

}  // namespace

namespace kept_text {

QSize size_hint(const QString &text, const Look &look) { return sized(text, look, Sized::Hint, 0); }

QSize minimum_size_hint(const QString &text, const Look &look) { return sized(text, look, Sized::Minimum, 0); }

int height_for_width(const QString &text, const Look &look, int width) {
    if (text.isEmpty() || !look.wrap) {
        return -1;
    }
    return sized(text, look, Sized::Height, width).height();
}

void paint(QPainter &painter, const QRect &room, const QString &text, const Look &look, const QBrush &pen,
           const QPaintDevice *device) {
    if (text.isEmpty()) {
        return;
    }
    const Qt::Alignment align = aligned(look);
    painter.setPen(QPen(pen, painter.pen().widthF()));
    if (laid_out_plainly(text, align)) {
        paint_laid(painter, room, text, look.font, align, look.wrap, device);
        return;
    }
    // As QLabel paints what is not laid out plainly.
    const bool rtl = text.isRightToLeft();
    int flags = int(QStyle::visualAlignment(rtl ? Qt::RightToLeft : Qt::LeftToRight, align)) | Qt::TextExpandTabs |
                (rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    if (look.wrap) {
        flags |= Qt::TextWordWrap;
    }
    painter.setFont(look.font);
    painter.drawText(room, flags, text);
}

}  // namespace kept_text
