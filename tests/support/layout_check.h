#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// What a player would see go wrong with a laid-out screen, found from the
// widgets' own geometry and fonts:
// - a label's, button's, picker's or input's text that does not fit the
//   place its control draws it in (cut, elided or spilling over);
// - a wrapped text (a label's or a painted line's) whose lines break inside
//   a word rather than at a blank or after a mark such as "@" or ".";
// - two controls that overlap, unless one is inside the other;
// - a control cut by its parent, or lying outside the app's window (a list
//   inside a scroll area may run on below its view: it scrolls); a dialog
//   that is a window of its own rather than drawn inside the app's;
// - with `min_touch_height` set, a control the player taps that is lower
//   than that;
// - with `min_text_px` set, text in a font smaller than that.
//
// Controls are labels with text or a picture, buttons, inputs, pickers,
// spin boxes, sliders and text boxes, and painted tap targets: widgets of
// the classes in `painted_controls`, or whose "layout_control" property is
// true.
// Only controls on display count. A widget with "layout_ignore" true is
// left out with everything inside it (decorations drawn over the screen
// on purpose). Windows inside `scope` (dialogs) are left out too: check
// each as a scope of its own, against the same app window.
struct LayoutCheck {
    int min_touch_height = 0;
    int min_text_px = 0;
    QStringList painted_controls;

    // `window` is the app's window; `scope` the widget whose controls are
    // checked: a screen, an overlay inside it, or a dialog. Each fault is
    // one line naming the controls.
    QStringList faults(const QWidget *window, const QWidget *scope) const;
};

// "name (Class "text")", to tell controls apart in a fault's line.
QString describe_control(const QWidget *widget);
