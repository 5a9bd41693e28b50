#pragma once

class QAbstractAnimation;
class QWidget;

// The entrance animations every screen shares. Each operation sets the
// starting look at once, starts an animation owned by the item (it stops if
// the item goes away; it deletes itself once stopped) and returns it so the
// caller may wait for its `finished`. Durations are in seconds. A null item
// is skipped and gives nullptr.
//
// Opacity and scale are painted by a ScaleFadeEffect on the item, taken off
// when the animation ends. A widget carries one graphics effect at a time:
// the entrance replaces any other effect for its run (a themed button's
// shadow comes back by itself afterwards). The slides move the item from
// where it is at the call back to that place; use them on items a layout
// does not place, once they are in position. Stopping an animation early
// leaves the item in its final look.
class PageAnimator {
public:
    static QAbstractAnimation *fade_in(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *scale_up(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *slide_in_left(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *slide_in_right(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *slide_in_top(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *slide_in_bottom(QWidget *item, double duration = 0.5);
    static QAbstractAnimation *bounce_in(QWidget *item, double duration = 0.6);
    static QAbstractAnimation *elastic_in(QWidget *item, double duration = 0.7);
    static QAbstractAnimation *fade_scale_in(QWidget *item, double duration = 0.5);
    // Fades the widget children of `parent` in one after another: each step
    // lasts the longer of `duration` and `delay`. Child windows are skipped.
    static QAbstractAnimation *stagger_children(QWidget *parent, double duration = 0.3, double delay = 0.1);

    // How far the slides start from the item's place, in pixels.
    static constexpr int SLIDE_DISTANCE = 100;

    static int to_ms(double seconds);
};
