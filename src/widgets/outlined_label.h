#pragma once

#include "widgets/measured_label.h"

#include <QColor>

// A line of plain text in its fill colour with an outline of another
// colour round its letters and pictures (the ranking's prize pool line:
// gold with an orange edge). It lays out, wraps and measures like a QLabel
// (its measures kept, as the kit's labels keep theirs); only the painting
// adds the edge. The edge and the letters are drawn once per text, size,
// font and colours for the whole run and painted from that picture.
class OutlinedLabel : public MeasuredLabel {
    Q_OBJECT
public:
    explicit OutlinedLabel(QWidget *parent = nullptr);

    // The outline's colour and its width in design pixels (it follows the
    // screen's scale, never thinner than one window pixel).
    void set_outline(const QColor &colour, double design_width);
    QColor outline_colour() const { return outline_; }
    double outline_px() const { return outline_px_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor outline_;
    double design_width_ = 0;
    double outline_px_ = 0;
};
