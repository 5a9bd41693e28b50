#pragma once

#include "ballsort/ball_sort_board.h"

#include <QString>

class GlobalTranslations;

// What a screen reader says for a tube of the board: its name, and what it
// holds from the bottom up, hidden balls as "hidden".
namespace tube_description {

// "Tube 3": tubes are counted from 1, as a player counts them.
QString name(int index, const GlobalTranslations &texts);
// "Empty." or "From the bottom: red, red, hidden. 3 of 4 places."
QString contents(const BallTube &balls, int capacity, const GlobalTranslations &texts);

}  // namespace tube_description
