#pragma once

#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

class GlobalTranslations;

// One tube: bottom ball first, top ball last. A value of 0 or more is a
// colour index; a negative value is a hidden ball whose colour only the
// service knows.
using BallTube = QList<int>;
using BallTubes = QList<BallTube>;

// What the local rules say about a move before the service does.
struct MovePrediction {
    enum class Kind {
        Refused,    // the move breaks a rule; nothing is sent
        Abstained,  // the outcome depends on a hidden colour; send unpredicted
        Predicted,  // `board` is the board after the move
    };
    Kind kind = Kind::Refused;
    QString refusal;  // set for Refused
    BallTubes board;  // set for Predicted
};

// Which tubes must be drawn again after the view changed.
struct ViewChange {
    // Every tube: the number of tubes (or their capacity) changed.
    bool whole = false;
    // Ascending tube indexes whose contents differ; meaningful when not whole.
    QList<int> changed_tubes;

    bool is_empty() const { return !whole && changed_tubes.isEmpty(); }
    bool touches(int tube) const { return whole || changed_tubes.contains(tube); }
};
Q_DECLARE_METATYPE(ViewChange)

// The ball-sort board as the client knows it: the tubes last received or
// predicted and the common capacity. A value type; copies are cheap (the
// tubes are implicitly shared) and never alias one another's contents.
class BallSortBoard {
public:
    static constexpr int DEFAULT_CAPACITY = 4;

    BallSortBoard() = default;
    BallSortBoard(BallTubes tubes, int capacity) : tubes_(std::move(tubes)), capacity_(capacity) {}

    const BallTubes &tubes() const { return tubes_; }
    int capacity() const { return capacity_; }
    int tube_count() const { return int(tubes_.size()); }
    bool has_tube(int index) const { return index >= 0 && index < tube_count(); }
    bool is_tube_empty(int index) const { return !has_tube(index) || tubes_.at(index).isEmpty(); }

    static bool is_hidden(int ball) { return ball < 0; }

    // The local rules, in the order that decides which refusal a player
    // sees: an empty source, then a full destination, then colours. An
    // abstention means only the service can tell the result.
    MovePrediction predict_move(int from, int to, const GlobalTranslations &texts) const;

    // The tubes whose contents differ between this board and `next`; the
    // whole board when the number of tubes differs.
    ViewChange changes_to(const BallTubes &next) const;

    // The "tubes" member of a game object. Anything that is not a list of
    // lists reads as no tubes; a ball that is not a number reads as hidden,
    // so the client never guesses a colour the service did not send.
    static BallTubes tubes_from_json(const QJsonValue &value);

private:
    BallTubes tubes_;
    int capacity_ = DEFAULT_CAPACITY;
};
