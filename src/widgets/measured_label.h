#pragma once

#include <QLabel>

// A QLabel whose measures (its size hints and its height at a width) are
// those of a QLabel, kept per text, font and box: a QLabel lays its text
// out afresh for each of them, and a list asks for them many times over
// for cards that read alike (the same date, the same status), while a
// picture of an emoji is read again each time its text is laid out (to be
// measured, and to be painted at every frame of a screen's entrance). Rich
// text and pictures are measured as a QLabel does, every time. It stays a
// QLabel to whatever looks at classes (no meta-object of its own).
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
