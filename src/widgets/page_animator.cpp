/*
 * Builds and starts short entrance animations on widgets. The single-item entrances differ only in
 * the starting look and easing they hand to `run`, which makes an animation owned by the item and
 * starts it. The staggered one builds a fade for each child widget and chains them in a group
 * owned by the parent. Both kinds delete themselves once stopped, so a returned pointer must not
 * be kept past the end.
 */
#include "widgets/page_animator.h"

#include "widgets/entrance_animation.h"
#include "widgets/entrance_group.h"

#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QWidget>

#include <cmath>

namespace {

QAbstractAnimation *run(QWidget *item, EntranceAnimation::Start start, double duration,
                        QEasingCurve::Type easing = QEasingCurve::Linear) {
    if (!item) {
        return nullptr;
    }
    auto *animation = new EntranceAnimation(item, start, PageAnimator::to_ms(duration), QEasingCurve(easing), item);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace

int PageAnimator::to_ms(double seconds) {
    // Written as a negated test so that NaN, for which every comparison is false, also gives 0.
    if (!(seconds > 0.0)) {
        return 0;
    }
    // Rounded to the nearest millisecond: 0.3 s gives 300, 0.0004 s gives 0.
    return static_cast<int>(std::lround(seconds * 1000.0));
}

QAbstractAnimation *PageAnimator::fade_in(QWidget *item, double duration) {
    return run(item, {.opacity = 0.0}, duration);
}

QAbstractAnimation *PageAnimator::scale_up(QWidget *item, double duration) {
    return run(item, {.scale = 0.8}, duration);
}

QAbstractAnimation *PageAnimator::slide_in_left(QWidget *item, double duration) {
    return run(item, {.offset = QPoint(-SLIDE_DISTANCE, 0)}, duration);
}

QAbstractAnimation *PageAnimator::slide_in_right(QWidget *item, double duration) {
    return run(item, {.offset = QPoint(SLIDE_DISTANCE, 0)}, duration);
}

QAbstractAnimation *PageAnimator::slide_in_top(QWidget *item, double duration) {
    return run(item, {.offset = QPoint(0, -SLIDE_DISTANCE)}, duration);
}

QAbstractAnimation *PageAnimator::slide_in_bottom(QWidget *item, double duration) {
    return run(item, {.offset = QPoint(0, SLIDE_DISTANCE)}, duration);
}

QAbstractAnimation *PageAnimator::bounce_in(QWidget *item, double duration) {
    return run(item, {.opacity = 0.0, .scale = 0.5}, duration, QEasingCurve::OutBounce);
}

QAbstractAnimation *PageAnimator::elastic_in(QWidget *item, double duration) {
    return run(item, {.opacity = 0.0, .scale = 0.0}, duration, QEasingCurve::OutElastic);
}

QAbstractAnimation *PageAnimator::fade_scale_in(QWidget *item, double duration) {
    return run(item, {.opacity = 0.0, .scale = 0.8}, duration, QEasingCurve::OutCubic);
}

QAbstractAnimation *PageAnimator::stagger_children(QWidget *parent, double duration, double delay) {
    if (!parent) {
        return nullptr;
    }
    auto *group = new EntranceGroup(parent);
    bool first = true;
    const QObjectList children = parent->children();
    for (QObject *object : children) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow()) {
            continue;
        }
        // Made without an owner: the group, or the step below, takes it when it is added.
        auto *fade = new EntranceAnimation(child, {.opacity = 0.0}, to_ms(duration), QEasingCurve(QEasingCurve::Linear));
        // The first child fades at once; only the later ones get a pause.
        if (first) {
            group->addAnimation(fade);
            first = false;
            continue;
        }
        // The pause runs beside the fade, not before it, so it only sets a least length: with a
        // fade of 0.3 s and a delay of 0.5 s the step lasts 500 ms, with a delay of 0.1 s it lasts
        // 300 ms.
        auto *step = new QParallelAnimationGroup;
        step->addAnimation(new QPauseAnimation(to_ms(delay)));
        step->addAnimation(fade);
        group->addAnimation(step);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}
