#pragma once

// The device's vibration motor. Phones have one; a desktop has none, and
// the screens that buzz "on mobile devices" ask can_vibrate() rather than
// guessing the platform themselves, so a phone build only has to bring its
// own implementation.
class Vibrator {
public:
    virtual ~Vibrator() = default;
    // Whether this device can vibrate at all.
    virtual bool can_vibrate() const = 0;
    // Buzzes for `duration_ms`; a duration of zero or less, or a device
    // without a motor, does nothing.
    void vibrate(int duration_ms);

protected:
    virtual void start_vibration(int duration_ms) = 0;
};

// Desktop and development builds: no motor, so nothing ever buzzes.
class DesktopVibrator : public Vibrator {
public:
    bool can_vibrate() const override { return false; }

protected:
    void start_vibration(int) override {}
};
