#pragma once

#include <QColor>

// The colours the board is drawn in: twelve ball colours, chosen by colour
// index modulo 12, and the grey of a hidden ball.
namespace ball_palette {

inline constexpr int SIZE = 12;

// The colour of a ball value; hidden balls (negative values) are grey.
QColor colour_of(int ball);
QColor hidden_colour();

// `colour` mixed with white by `amount` (0 keeps it, 1 gives white).
QColor lightened(const QColor &colour, double amount);
// `colour` with each channel multiplied, clamped to full strength.
QColor modulated(const QColor &colour, double red, double green, double blue);

}  // namespace ball_palette
