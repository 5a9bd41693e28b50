#pragma once

#include "widgets/measured_label.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QWidget>

// A label painted from a picture of its glyphs, drawn once in white and
// tinted with its colour: the labels over a moving decoration are painted
// again wherever it moves behind them, and a copy costs less than laying
// the glyphs down anew. Its colour may also change all the time (the start
// screen's title cycling through the hues): a new tint repaints only the
// bands of the label that hold ink, not the whole box with the decoration
// under it. (A new palette repaints a widget whole, whatever changed.)
//
// Plain text only, painted where a MeasuredLabel paints it; anything else
// (rich text, a picture, a text with an emoji) is painted as a
// MeasuredLabel paints it.
class TintedLabel : public MeasuredLabel {
public:
    using MeasuredLabel::MeasuredLabel;
    ~TintedLabel() override;

    // The colour the text is drawn in: the palette's text colour until a
    // tint is given.
    QColor tint() const;
    void set_tint(const QColor &colour);
    // A widget that is never shown, for code that colours a label through
    // its palette (the decoration's hue cycle): the text colour given to it
    // becomes this label's tint.
    QWidget *tint_source();

    // Where the glyphs are, in label pixels: a rectangle per band of rows
    // with ink, as wide as the ink in it. Empty until the first paint.
    const QList<QRect> &ink() const { return ink_; }
    // White glyph pictures made so far, for tests: a change of colour must
    // not add to it.
    int glyph_pictures_made() const { return glyphs_made_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key {
        QSize size;
        qreal ratio = 1;
        QString text;
        QFont font;
        int alignment = 0;
        bool wrap = false;
        int margin = 0;
        bool operator==(const Key &) const = default;
    };

    bool paints_plainly() const;
    void make_glyphs(const Key &key);
    void tint_glyphs();

    Key key_;
    QImage glyphs_;  // white glyphs on transparent, the label's size
    QImage tinted_;
    QColor tint_;   // the colour tinted_ is in
    QColor given_;  // invalid: the palette's
    QWidget *tint_source_ = nullptr;
    QList<QRect> ink_;
    int glyphs_made_ = 0;
};
