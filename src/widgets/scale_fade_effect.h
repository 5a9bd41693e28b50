#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <QRegion>
#include <QWidget>

// Paints its widget (children included) scaled about the widget's centre
// and with an opacity. Widgets have no scale of their own; this gives the
// entrance animations one. At scale 1 and opacity 1 it hands the painting
// straight through, so a finished animation costs nothing even before the
// effect is taken off.
//
// Qt leaves the parent's background unpainted under opaque descendants of
// the widget (it expects them to cover it), but a shrunk or translucent
// widget no longer covers those places; the effect paints the parent's own
// background there itself, or stale pixels would show through.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE set_opacity)
    Q_PROPERTY(qreal scale READ scale WRITE set_scale)
public:
    // `target` is the widget the effect is put on; it also owns the effect
    // until the widget takes it over with setGraphicsEffect.
    explicit ScaleFadeEffect(QWidget *target);

    qreal opacity() const { return opacity_; }
    // Clamped to 0..1.
    void set_opacity(qreal opacity);
    qreal scale() const { return scale_; }
    // Not clamped above 1: elastic entrances overshoot. Negative is 0.
    void set_scale(qreal scale);

    bool is_pass_through() const { return opacity_ >= 1.0 && scale_ == 1.0; }

    // The places, in the widget's coordinates, that Qt counts as covered
    // by opaque descendants of `widget`.
    static QRegion opaque_descendants(const QWidget *widget);

protected:
    void draw(QPainter *painter) override;
    QRectF boundingRectFor(const QRectF &rect) const override;

private:
    void paint_uncovered_background(QPainter *painter, const QRegion &holes);
    void draw_scaled(QPainter *painter);

    QPointer<QWidget> target_;
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
};
