#pragma once

#include <QJsonArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace devserver {

struct Ball {
    std::int8_t colour = 0;
    bool hidden = false;
    bool operator==(const Ball &) const = default;
};

// One player's tubes, bottom ball first. Hidden balls keep their colour
// here; only the view sent to the player masks it. The top ball of a tube
// is always known: a ball is revealed the moment it comes to the top, and
// stays revealed whatever happens later (undo included).
class BallBoard {
public:
    enum class MoveError { None, NoSuchTube, SameTube, EmptySource, FullDestination, ColourMismatch };
    struct MoveResult {
        MoveError error = MoveError::None;
        int count = 0;     // balls moved
        bool revealed = false;
    };

    BallBoard() = default;
    BallBoard(int capacity, std::vector<std::vector<Ball>> tubes);

    // The puzzle rule, the same one the client predicts with: the run of
    // equal, visible balls on top of the source goes onto an empty tube or
    // one whose top has its colour, as many as fit. A run stops at a
    // hidden ball even when it would match, since nobody has seen it.
    MoveResult apply_move(int from, int to);
    // Puts back the `count` balls the move from `from` to `to` carried.
    void undo_move(int from, int to, int count);

    // Every tube empty, or full of one colour.
    bool solved() const;
    int capacity() const { return capacity_; }
    int tube_count() const { return static_cast<int>(tubes_.size()); }
    int hidden_count() const;
    const std::vector<std::vector<Ball>> &tubes() const { return tubes_; }

    // Tubes as the player may see them: a colour index, or -1 when hidden.
    QJsonArray view() const;
    // Compact text for storage: tubes joined by "|", balls by ",", a
    // hidden ball's colour followed by "h".
    QString serialize() const;
    static bool parse(const QString &text, int capacity, BallBoard *out);

    static QString error_text(MoveError error);

private:
    int capacity_ = 4;
    std::vector<std::vector<Ball>> tubes_;
};

}  // namespace devserver
