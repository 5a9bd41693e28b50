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
//
// A frame of an entrance composes a picture of the widget; the picture is
// kept from one frame to the next and painted again only when Qt says the
// widget's painting has changed. Qt drops a widget effect's picture from
// the pixmap cache whenever the widget or anything inside it is marked for
// repainting (an update, a move, a child shown or hidden, a new style),
// except for the effect's own updates: the kept picture is still shared
// with the cache exactly as long as nothing under the effect changed. A
// frame that only moves the opacity and the scale on is then one
// composition, not a render of the whole widget. Qt marks nothing while the
// widget is not visible (its window hidden, say), so a picture is kept only
// while it is, and dropped when the widget is hidden or shown.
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

    // How many times the widget has been painted into the picture the
    // frames are composed from, for tests and benchmarks: a frame that
    // only moves the entrance on must not add to it.
    int source_renders() const { return source_renders_; }

protected:
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QRectF boundingRectFor(const QRectF &rect) const override;

private:
    void paint_uncovered_background(QPainter *painter, const QRegion &holes);
    void draw_scaled(QPainter *painter);
    // The widget's picture in device pixels, padded to the effect's bounds,
    // and where it goes: the kept one while it still shows the widget.
    QPixmap source_picture(QPainter *painter, QPoint *offset);
    // Lets the pixmap cache hold a picture of this size, so that a large
    // window's picture is kept too.
    static void make_room_for(const QPixmap &pixmap);

    QPointer<QWidget> target_;
    QPixmap picture_;
    QPoint picture_offset_;
    QRect picture_area_;
    qreal picture_ratio_ = 0;
    int source_renders_ = 0;
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
};
