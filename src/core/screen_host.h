#pragma once

#include <QSize>
#include <QString>

class QWidget;

// What hosts the screen on display. The main window is one; tests use their
// own. GlobalSession reaches it for every screen switch.
class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    // Builds a fresh screen for `screen_id` and replaces the one on display.
    // Answers false, switching nothing, when no screen has that id.
    virtual bool change_screen(const QString &screen_id) = 0;
    // Shows a screen its opener built itself (the game screen with its
    // game's values); the host takes ownership.
    virtual void present_screen(QWidget *screen) = 0;
    virtual QWidget *current_screen() const = 0;
    // The size the screens it shows are given, so that a screen built for
    // it lays itself out at that size from the start; empty when unknown.
    virtual QSize screen_size() const { return {}; }
};
