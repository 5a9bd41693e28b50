/*
 * Translates the grid between the forms the service uses and the client's vector of symbols.
 * Incoming boards arrive as a list, as text holding a list, or as an object keyed by index, and
 * each decoder passes its cells through symbol_of. Results have exactly CELL_COUNT entries, so an
 * unreadable cell becomes empty and never shifts its neighbours.
 */
#include "match/match_cells.h"

#include <QJsonDocument>

namespace match_cells {

Board empty_board() { return Board(CELL_COUNT); }

QString symbol_of(const QJsonValue &cell) {
    qint64 code = 0;
    if (cell.isDouble()) {
        const double number = cell.toDouble();
        // Compared as a double, so 1.5 is an empty cell and is not rounded to a symbol.
        code = number == 1.0 ? 1 : number == 2.0 ? 2 : 0;
    } else if (cell.isString()) {
        bool ok = false;
        // Surrounding blanks are accepted: " 2 " gives "X", while "2.0" is no integer and gives an
        // empty cell.
        code = cell.toString().trimmed().toLongLong(&ok);
        if (!ok)
            code = 0;
    }
    return code == 2 ? QStringLiteral("X") : code == 1 ? QStringLiteral("O") : QString();
}

int code_of(const QString &symbol) {
    return symbol == QLatin1String("X") ? 2 : symbol == QLatin1String("O") ? 1 : 0;
}

namespace {

// Accepts a list directly or parses one out of text; nullopt means there was no list, which
// differs from an empty list.
std::optional<QJsonArray> list_in(const QJsonValue &value) {
    if (value.isArray())
        return value.toArray();
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

}  // namespace

std::optional<Board> decode_exact(const QJsonValue &board_state) {
    const std::optional<QJsonArray> cells = list_in(board_state);
    // A list of another length is refused whole, unlike in decode_padded.
    if (!cells || cells->size() != CELL_COUNT)
        return std::nullopt;
    Board board = empty_board();
    for (int i = 0; i < CELL_COUNT; ++i)
        board[static_cast<size_t>(i)] = symbol_of(cells->at(i));
    return board;
}

QString board_text(const QJsonValue &board_state) {
    if (board_state.isString())
        return board_state.toString();
    if (board_state.isNull() || board_state.isUndefined())
        return QString();
    // The compact form has no spaces, so a list and the same list sent as spaced text give
    // different texts.
    if (board_state.isArray())
        return QString::fromUtf8(QJsonDocument(board_state.toArray()).toJson(QJsonDocument::Compact));
    if (board_state.isObject())
        return QString::fromUtf8(QJsonDocument(board_state.toObject()).toJson(QJsonDocument::Compact));
    // A bare number or flag: its JSON text, which holds no list.
    return board_state.isBool() ? (board_state.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                : QString::number(board_state.toDouble());
}

std::optional<Board> decode_padded(const QString &text) {
    const std::optional<QJsonArray> cells = list_in(QJsonValue(text));
    if (!cells)
        return std::nullopt;
    Board board = empty_board();
    // Bounds the copy on both sides: "[2,0,1]" fills three cells and leaves 2497 empty, and cells
    // past the 2500th are ignored.
    const qsizetype count = std::min<qsizetype>(cells->size(), CELL_COUNT);
    for (qsizetype i = 0; i < count; ++i)
        board[static_cast<size_t>(i)] = symbol_of(cells->at(i));
    return board;
}

Board decode_snapshot(const QJsonObject &board) {
    Board cells = empty_board();
    for (auto it = board.begin(); it != board.end(); ++it) {
        bool ok = false;
        const int index = it.key().toInt(&ok);
        // Converting the index back to text admits one spelling per cell: "7" is taken, "07" and
        // "+7" are skipped, so two keys cannot claim the same cell.
        if (ok && index >= 0 && index < CELL_COUNT && it.key() == QString::number(index))
            cells[static_cast<size_t>(index)] = symbol_of(it.value());
    }
    return cells;
}

// The inverse of symbol_of for each cell, in the same row-major order.
QJsonArray numeric(const Board &board) {
    QJsonArray out;
    for (const QString &symbol : board)
        out.append(code_of(symbol));
    return out;
}

QJsonArray texts(const Board &board) {
    QJsonArray out;
    for (const QString &symbol : board)
        out.append(symbol);
    return out;
}

}  // namespace match_cells
