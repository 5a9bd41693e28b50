/*
 * Runs a progress value from 0 to 1 and turns it into opacity, scale or position for one widget.
 * The constructor notes the widget's position as the place to end at, so the widget must already
 * be where it belongs. A start from the stopped state puts the starting look back, and every stop
 * settles the widget.
 */
#include "widgets/entrance_animation.h"

#include "widgets/scale_fade_effect.h"

EntranceAnimation::EntranceAnimation(QWidget *item, Start start, int duration_ms,
                                     const QEasingCurve &easing, QObject *parent)
    : QVariantAnimation(parent), item_(item), start_(start), end_pos_(item ? item->pos() : QPoint()) {
    setStartValue(0.0);
    setEndValue(1.0);
    setDuration(std::max(duration_ms, 0));
    setEasingCurve(easing);
    // Setting the values above already reports a current value; the item
    // is only touched from here on.
    ready_ = true;
    show_start();
}

void EntranceAnimation::show_start() {
    if (!item_) {
        return;
    }
    if (start_.opacity || start_.scale) {
        // A run after settle() needs a new effect, as the old one was deleted with its removal.
        if (!effect_ || item_->graphicsEffect() != effect_) {
            effect_ = new ScaleFadeEffect(item_);
            item_->setGraphicsEffect(effect_);
        }
        effect_->set_opacity(start_.opacity.value_or(1.0));
        effect_->set_scale(start_.scale.value_or(1.0));
    }
    if (start_.offset) {
        item_->move(end_pos_ + *start_.offset);
    }
}

void EntranceAnimation::updateCurrentValue(const QVariant &value) {
    if (!ready_ || !item_) {
        return;
    }
    // An opacity starting at 0.2 is 0.2 + 0.8 * 0.5 = 0.6 at progress 0.5.
    const qreal progress = value.toReal();
    if (effect_) {
        if (start_.opacity) {
            effect_->set_opacity(*start_.opacity + (1.0 - *start_.opacity) * progress);
        }
        if (start_.scale) {
            effect_->set_scale(*start_.scale + (1.0 - *start_.scale) * progress);
        }
    }
    if (start_.offset) {
        const QPointF from = end_pos_ + *start_.offset;
        const QPointF at = from + (QPointF(end_pos_) - from) * progress;
        item_->move(at.toPoint());
    }
}

void EntranceAnimation::updateState(QAbstractAnimation::State new_state, QAbstractAnimation::State old_state) {
    QVariantAnimation::updateState(new_state, old_state);
    // Resuming from a pause does not come through here, so it carries on without a jump back.
    if (new_state == QAbstractAnimation::Running && old_state == QAbstractAnimation::Stopped) {
        show_start();  // a group may run this step again
    } else if (new_state == QAbstractAnimation::Stopped) {
        settle();
    }
}

void EntranceAnimation::settle() {
    if (!item_) {
        return;
    }
    // An effect someone else has put on the widget since is left in place.
    if (effect_ && item_->graphicsEffect() == effect_) {
        item_->setGraphicsEffect(nullptr);  // deletes the effect
    }
    effect_.clear();
    if (start_.offset) {
        item_->move(end_pos_);
    }
}
