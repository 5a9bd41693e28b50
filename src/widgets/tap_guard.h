#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Keeps a tap meant for one screen off the next. When a tap opens a new
// screen (or closes a dialog onto one), the quick second tap of a double
// tap, or the next of a few fast taps, would land on whatever appeared
// under the finger: the game screen would select a tube the player never
// aimed at. After guard(), presses on the new screen (and in its dialogs)
// that come within the double-click interval of the last press anywhere
// are dropped, with their releases.
//
// Installed on the application by its owner; it watches every mouse press
// to know when the last one was.
class TapGuard : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;  // milliseconds, monotonic

    explicit TapGuard(QObject *parent = nullptr);

    // Starts watching presses app-wide; the guard is off until guard().
    void install();
    // Taps on `screen` within the double-click interval of the last press
    // are not the player's answer to it.
    void guard(QWidget *screen);
    bool guarding() const;
    // How many presses were kept off the guarded screen.
    int dropped() const { return dropped_; }

    void set_clock(Clock clock) { clock_ = std::move(clock); }
    void set_interval_ms(int ms) { interval_ms_ = ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool on_guarded_screen(QObject *watched) const;
    qint64 now() const { return clock_(); }

    QElapsedTimer elapsed_;
    Clock clock_;
    int interval_ms_;
    qint64 last_press_ms_ = -1;
    qint64 guard_from_ms_ = -1;  // the press the guard counts from
    QPointer<QWidget> screen_;
    bool swallowing_release_ = false;
    int dropped_ = 0;
};
