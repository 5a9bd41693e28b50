#pragma once

#include <QLabel>

class QPainter;

// A QLabel whose measures (its size hints and its height at a width) are
// those of a QLabel made as it now is, its text's box kept per text, font,
// flags and room: a QLabel lays its text out afresh for each of them, and
// a list asks for them many times over for cards that read alike (the same
// date, the same status), while a picture of an emoji is read again each
// time its text is laid out (to be measured, and to be painted at every
// frame of a screen's entrance). The label's own margins, indent, frame and
// size limits are applied at each call, so a change to any of them counts
// at once (a QLabel keeps its hints past a change of its limits). Rich,
// selectable and empty texts and pictures are measured as a QLabel does.
// It stays a QLabel to whatever looks at classes (no meta-object of its own).
class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    // A plain text is painted from a layout kept per text, font and box,
    // on the very pixels a QLabel paints it on; anything else as a QLabel.
    void paintEvent(QPaintEvent *event) override;
};

// The measures and the painting of a plain text as a MeasuredLabel of the
// text's font, alignment and wrapping (no margin, indent or frame, its text
// set only when it has one) measures and paints it, for a widget that
// paints texts of its own where labels used to sit: the same kept
// measures and layouts, so the texts land on the same pixels.
namespace kept_text {

struct Look {
    QFont font;
    Qt::Alignment alignment = {};
    bool wrap = false;
};

QSize size_hint(const QString &text, const Look &look);
QSize minimum_size_hint(const QString &text, const Look &look);
// -1 where a label has no height for width (an unwrapped or empty text).
int height_for_width(const QString &text, const Look &look, int width);
// Paints `text` in `room` (the label's contents) with `pen`, as the label
// would on `device`; the painter clips as the label's own painting was.
void paint(QPainter &painter, const QRect &room, const QString &text, const Look &look, const QBrush &pen,
           const QPaintDevice *device);

}  // namespace kept_text
