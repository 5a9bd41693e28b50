#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

// The head-to-head grid as the client holds it, and the service's numeric
// cell code (0 empty, 1 "O", 2 "X") in both directions.
namespace match_cells {

constexpr int GRID_SIZE = 50;
constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;

// Row-major: cell index = row * 50 + column; each "X", "O" or "".
using Board = std::vector<QString>;

Board empty_board();
// A numeric cell as a symbol. Text counts by its integer value when it is
// a valid integer; anything that is not 1 or 2 is an empty cell.
QString symbol_of(const QJsonValue &cell);
// 2 for "X", 1 for "O", 0 for anything else.
int code_of(const QString &symbol);

// The record's board as the load reads it: a list, or a non-empty text
// holding a JSON list, of exactly 2500 cells; nullopt otherwise.
std::optional<Board> decode_exact(const QJsonValue &board_state);
// The poll's board text: text as it is, another value's JSON text, "" for
// null or a missing member.
QString board_text(const QJsonValue &board_state);
// A poll's board text decoded: a JSON list padded with empty cells to 2500
// and cut to 2500; nullopt for anything but a list.
std::optional<Board> decode_padded(const QString &text);
// A room snapshot's "board": cells keyed by decimal index, a missing key
// an empty cell.
Board decode_snapshot(const QJsonObject &board);

// The local board in numeric code, as the HTTP move call sends it.
QJsonArray numeric(const Board &board);
// The local board as texts, as the room move message sends it.
QJsonArray texts(const Board &board);

}  // namespace match_cells
