/*
 * Decides whether a symbol holds a line by trying each cell as the first of five and stepping
 * forward in four directions. A run counts only when the cells just before and just after it fail
 * the same bounds-checked lookup, so a grid edge closes a run as an empty or opposing cell does. A
 * wrong symbol or board size is answered with false before any cell is read.
 */
#include "match/win_rule.h"

namespace win_rule {

namespace {

using match_cells::GRID_SIZE;

// The bounds test must come before the index: column -1 of row 1 would otherwise read the last
// cell of row 0.
bool holds(const match_cells::Board &board, int row, int col, const QString &symbol) {
    if (row < 0 || row >= GRID_SIZE || col < 0 || col >= GRID_SIZE)
        return false;
    return board[static_cast<size_t>(row * GRID_SIZE + col)] == symbol;
}

}  // namespace

bool check_win(const match_cells::Board &board, const QString &symbol) {
    if (symbol != QLatin1String("X") && symbol != QLatin1String("O"))
        return false;
    if (board.size() != static_cast<size_t>(match_cells::CELL_COUNT))
        return false;
    // Right, down, down-right, down-left: each where five cells fit.
    struct Direction {
        int d_row;
        int d_col;
    };
    static constexpr Direction DIRECTIONS[] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (int row = 0; row < GRID_SIZE; ++row) {
        for (int col = 0; col < GRID_SIZE; ++col) {
            if (!holds(board, row, col, symbol))
                continue;
            for (const Direction &d : DIRECTIONS) {
                const int last_row = row + 4 * d.d_row;
                const int last_col = col + 4 * d.d_col;
                if (last_row >= GRID_SIZE || last_col >= GRID_SIZE || last_col < 0)
                    continue;
                bool five = true;
                for (int step = 1; step < 5 && five; ++step)
                    five = holds(board, row + step * d.d_row, col + step * d.d_col, symbol);
                if (!five)
                    continue;
                // Six in a row fails from both starts: from its first cell, the cell after the
                // fifth matches; from its second, the cell before does.
                if (!holds(board, row - d.d_row, col - d.d_col, symbol) &&
                    !holds(board, last_row + d.d_row, last_col + d.d_col, symbol))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace win_rule
