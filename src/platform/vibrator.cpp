/*
 * Lets only positive durations on a capable device reach start_vibration.
 */
#include "platform/vibrator.h"

void Vibrator::vibrate(int duration_ms) {
    if (duration_ms <= 0 || !can_vibrate()) {
        return;
    }
    start_vibration(duration_ms);
}
