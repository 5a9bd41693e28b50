#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <array>
#include <cstdint>

namespace devserver {

// The head-to-head grid as the service holds it: 50 by 50 cells in
// row-major order, each 0 (empty), 1 (O) or 2 (X), the numeric code the
// client reads. The service decides wins on this board alone.
class GridBoard {
public:
    static constexpr int SIZE = 50;
    static constexpr int CELLS = SIZE * SIZE;
    static constexpr int LINE = 5;
    enum Cell : std::uint8_t { Empty = 0, O = 1, X = 2 };

    GridBoard() { cells_.fill(Empty); }

    Cell at(int index) const { return static_cast<Cell>(cells_[static_cast<size_t>(index)]); }
    void set(int index, Cell value) { cells_[static_cast<size_t>(index)] = value; }
    static bool valid_index(qint64 index) { return index >= 0 && index < CELLS; }
    bool full() const { return filled_ == CELLS; }
    int filled() const { return filled_; }
    // Puts `symbol` on an empty cell; false (and no change) otherwise.
    bool place(int index, Cell symbol);

    // A line of exactly five through `index`: the runs of the symbol on the
    // cell, along each of the four axes, one of which is five long. A run of
    // six or more wins nothing. Only lines through the last cell can have
    // changed, so this is all a move needs to look at.
    bool exact_five_through(int index) const;
    // The same rule over the whole board, for a claim made without a move.
    bool has_exact_five(Cell symbol) const;

    // 2500 digits, the stored form.
    QByteArray serialize() const;
    // False for anything but 2500 digits 0 to 2.
    static bool parse(const QByteArray &text, GridBoard *board);
    QJsonArray to_json() const;

private:
    int run_length(int index, int d_row, int d_col) const;

    std::array<std::uint8_t, CELLS> cells_{};
    int filled_ = 0;
};

}  // namespace devserver
