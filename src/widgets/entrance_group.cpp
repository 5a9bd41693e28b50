/*
 * Settles the entrances it holds once the base class has handled the stop.
 */
#include "widgets/entrance_group.h"

#include "widgets/entrance_animation.h"

EntranceGroup::EntranceGroup(QObject *parent) : QSequentialAnimationGroup(parent) {}

void EntranceGroup::updateState(QAbstractAnimation::State new_state, QAbstractAnimation::State old_state) {
    QSequentialAnimationGroup::updateState(new_state, old_state);
    if (new_state == QAbstractAnimation::Stopped) {
        // Adding an animation to a group makes it the group's child, so this finds the steps.
        const auto steps = findChildren<EntranceAnimation *>();
        for (EntranceAnimation *step : steps) {
            step->settle();
        }
    }
}
