#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// A drop shadow that is blurred once per look of its widget instead of on
// every paint. The plain QGraphicsDropShadowEffect renders its whole widget
// into a picture and blurs it each time it draws, and it draws whenever
// anything behind the widget repaints: an animated backdrop makes every
// frame pay a full render and a blur per shadowed widget.
//
// This effect keeps the blurred shadows of the last few looks of its widget
// (its size, the shadow settings, and what the widget shows: enabled,
// hovered, focused, pressed, checked, caption, icon, font, style sheet,
// palette). On the window it paints the kept shadow and then the widget
// itself, straight and only where the window repaints. The shadow is made by
// Qt's own drop shadow, so it looks exactly like the plain effect's, and the
// effect keeps the plain one's properties, bounds and type: code that looks
// for a QGraphicsDropShadowEffect still finds one.
//
// A widget whose outline changes in some other way (painting of its own) is
// not followed; for the boxes of themed buttons the caption inside the box
// hardly touches the shadow anyway.
class CachedShadowEffect : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    // `target` is the widget the effect is put on; it also owns the effect
    // until the widget takes it over with setGraphicsEffect.
    explicit CachedShadowEffect(QWidget *target);

    // How many shadows have been blurred (looks not kept), for tests and
    // benchmarks: a repaint behind the widget must not add to it.
    int blur_count() const { return blur_count_; }

    // Resting, hovered and pressed, and the in-between frame a button paints
    // on a press before its shadow follows.
    static constexpr qsizetype LOOKS_KEPT = 4;

protected:
    void draw(QPainter *painter) override;

private:
    // What the widget shows, as far as it may change its outline.
    struct WidgetLook {
        bool enabled = true;
        bool active = false;
        bool hovered = false;
        bool focused = false;
        bool down = false;
        bool checked = false;
        QString text;
        qint64 icon = 0;
        QFont font;
        qint64 palette = 0;
        QString style_sheet;

        bool operator==(const WidgetLook &) const = default;
    };

    struct Key {
        QSize size;  // of the padded picture, device-independent pixels
        qreal ratio = 1;
        QColor color;
        qreal blur_radius = 0;
        QPointF offset;
        WidgetLook widget;

        bool operator==(const Key &) const = default;
    };

    struct Look {
        Key key;
        QImage shadow;
    };

    static WidgetLook look_of(const QWidget &widget);
    // Moves the look with this key to the front; false when none is kept.
    bool bring_forward(const Key &key);
    // A newly blurred look, in front; the oldest goes past LOOKS_KEPT.
    void keep(Look look);
    bool paints_into_window(const QPainter &painter) const;
    QImage widget_picture(const QPainter &painter, const QRect &area, qreal ratio) const;
    QImage blurred_shadow(const QImage &picture) const;

    QPointer<QWidget> target_;
    QList<Look> looks_;  // most recently drawn first
    int blur_count_ = 0;
};
