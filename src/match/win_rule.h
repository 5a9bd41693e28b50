#pragma once

#include "match/match_cells.h"

#include <QString>

namespace win_rule {

// True when `symbol` ("X" or "O") holds a line of exactly five on the
// board: five cells in a row, across, down or along either diagonal, with
// neither the cell before the first nor the cell after the fifth holding
// the symbol (a cell outside the grid holds nothing). Six or more in a row
// is therefore no win; five along an edge is.
bool check_win(const match_cells::Board &board, const QString &symbol);

}  // namespace win_rule
