#pragma once

#include "widgets/scale_fade_effect.h"

#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

// One entrance of one widget: it fades and/or scales the widget through a
// ScaleFadeEffect, or moves it into place. The starting look is set as soon
// as the animation is made. However the run ends (finished, or stopped early)
// the widget is left in its final look with the effect taken off, so an
// ended entrance costs nothing at paint time. A widget that goes away first
// is simply no longer touched.
class EntranceAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    struct Start {
        std::optional<qreal> opacity = std::nullopt;  // fades from here to 1
        std::optional<qreal> scale = std::nullopt;    // grows from here to 1
        std::optional<QPoint> offset = std::nullopt;  // moves from pos() + offset to pos()
    };

    EntranceAnimation(QWidget *item, Start start, int duration_ms, const QEasingCurve &easing,
                      QObject *parent = nullptr);

    QWidget *item() const { return item_; }
    ScaleFadeEffect *effect() const { return effect_; }

    // Puts the widget in its final look and takes the effect off; done by
    // the animation itself whenever it stops, and by a group for steps it
    // never reached.
    void settle();

protected:
    void updateCurrentValue(const QVariant &value) override;
    void updateState(QAbstractAnimation::State new_state, QAbstractAnimation::State old_state) override;

private:
    void show_start();

    QPointer<QWidget> item_;
    QPointer<ScaleFadeEffect> effect_;
    Start start_;
    QPoint end_pos_;
    bool ready_ = false;
};
