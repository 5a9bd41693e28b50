#pragma once

#include <QColor>
#include <QString>

// The colours the board is drawn in: twelve ball colours, chosen by colour
// index modulo 12, and the grey of a hidden ball.
class GlobalTranslations;

namespace ball_palette {

inline constexpr int SIZE = 12;

// The colour of a ball value; hidden balls (negative values) are grey.
QColor colour_of(int ball);
QColor hidden_colour();
// A plain English name of a ball's colour ("red", "light pink"), or
// "hidden" for a hidden ball: what a screen reader says for it.
QString colour_name(int ball, const GlobalTranslations &texts);

// `colour` mixed with white by `amount` (0 keeps it, 1 gives white).
QColor lightened(const QColor &colour, double amount);
// `colour` with each channel multiplied, clamped to full strength. Channels
// that clamp change the hue: fine for the glass, wrong for a ball.
QColor modulated(const QColor &colour, double red, double green, double blue);
// `colour` brighter by up to `gain` with its hue kept: all channels scaled
// alike until the strongest is full, then a touch of white (`whiten`), which
// pales the colour without turning it.
QColor lifted(const QColor &colour, double gain, double whiten);

}  // namespace ball_palette
