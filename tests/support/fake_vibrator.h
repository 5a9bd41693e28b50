#pragma once

#include "platform/vibrator.h"

#include <QList>

// A motor that records what it was asked to do; a phone unless told otherwise.
class FakeVibrator : public Vibrator {
public:
    bool has_motor = true;
    // Every buzz that reached the motor, in milliseconds, oldest first.
    QList<int> buzzes;

    bool can_vibrate() const override { return has_motor; }

protected:
    void start_vibration(int duration_ms) override { buzzes.append(duration_ms); }
};
