/*
 * Keeps a square board of cells and decides whether a symbol has a line of exactly five. A move
 * enters through place, after which exact_five_through needs to measure only the runs crossing
 * that cell, while has_exact_five scans the whole board. The cells travel as text through
 * serialize and parse, and parse recounts the filled cells as it reads them.
 */
#include "grid_board.h"

namespace devserver {

namespace {

// Right, down, down-right, down-left: each axis once.
constexpr int AXES[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};

// Works on row and column because the index after column 49 is column 0 of the next row, which
// would join two separate runs.
bool inside(int row, int col) {
    return row >= 0 && row < GridBoard::SIZE && col >= 0 && col < GridBoard::SIZE;
}

}  // namespace

bool GridBoard::place(int index, Cell symbol) {
    if (!valid_index(index) || symbol == Empty || at(index) != Empty)
        return false;
    set(index, symbol);
    // set leaves this count alone, so full() relies on it being raised here.
    ++filled_;
    return true;
}

int GridBoard::run_length(int index, int d_row, int d_col) const {
    const Cell symbol = at(index);
    const int row = index / SIZE;
    const int col = index % SIZE;
    // The cell itself counts once, then each direction adds its matches: for a run over columns 1
    // to 5 seen from column 3, 1 + 2 + 2 = 5.
    int length = 1;
    for (int sign : {1, -1}) {
        int r = row + sign * d_row;
        int c = col + sign * d_col;
        while (inside(r, c) && at(r * SIZE + c) == symbol) {
            ++length;
            r += sign * d_row;
            c += sign * d_col;
        }
    }
    return length;
}

bool GridBoard::exact_five_through(int index) const {
    if (!valid_index(index) || at(index) == Empty)
        return false;
    for (const auto &axis : AXES)
        if (run_length(index, axis[0], axis[1]) == LINE)
            return true;
    return false;
}

bool GridBoard::has_exact_five(Cell symbol) const {
    if (symbol == Empty)
        return false;
    for (int index = 0; index < CELLS; ++index) {
        if (at(index) != symbol)
            continue;
        const int row = index / SIZE;
        const int col = index % SIZE;
        for (const auto &axis : AXES) {
            // Only from the first cell of a run, so each run is measured once.
            const int before_row = row - axis[0];
            const int before_col = col - axis[1];
            if (inside(before_row, before_col) && at(before_row * SIZE + before_col) == symbol)
                continue;
            int length = 0;
            int r = row;
            int c = col;
            while (inside(r, c) && at(r * SIZE + c) == symbol) {
                ++length;
                r += axis[0];
                c += axis[1];
            }
            // A run of six measures 6 here and its later cells are skipped above, so its tail is
            // not taken for a five.
            if (length == LINE)
                return true;
        }
    }
    return false;
}

QByteArray GridBoard::serialize() const {
    QByteArray out(CELLS, '0');
    for (int i = 0; i < CELLS; ++i)
        out[i] = static_cast<char>('0' + cells_[static_cast<size_t>(i)]);
    return out;
}

bool GridBoard::parse(const QByteArray &text, GridBoard *board) {
    if (text.size() != CELLS)
        return false;
    // Built in a local board, so *board is unchanged when a bad character turns up midway.
    GridBoard parsed;
    for (int i = 0; i < CELLS; ++i) {
        const char c = text[i];
        if (c < '0' || c > '2')
            return false;
        parsed.cells_[static_cast<size_t>(i)] = static_cast<std::uint8_t>(c - '0');
        parsed.filled_ += c != '0' ? 1 : 0;
    }
    *board = parsed;
    return true;
}

QJsonArray GridBoard::to_json() const {
    QJsonArray out;
    for (const std::uint8_t cell : cells_)
        out.append(static_cast<int>(cell));
    return out;
}

}  // namespace devserver
