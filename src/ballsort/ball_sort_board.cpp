/*
 * Holds the local move rules, the comparison of two boards and the reading of tubes from JSON. A
 * prediction works on a copy of the tubes, so the board itself stays as it was until the caller
 * replaces it. Hidden balls steer the whole file: unreadable balls become hidden on the way in,
 * and a move whose result hangs on one is left undecided.
 */
#include "ballsort/ball_sort_board.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"

#include <QJsonArray>

#include <algorithm>
#include <climits>

namespace {
constexpr int HIDDEN_BALL = -1;

// A refused move says why in the same words in every language.
constexpr LocalText TEXTS[] = {
    {u"invalid_move", u"Invalid move", u"", u"", u""},
    {u"empty_tube", u"Empty tube", u"", u"", u""},
    {u"tube_full", u"Tube is full", u"", u"", u""},
    {u"colours_differ", u"Colors must match", u"", u"", u""},
};

MovePrediction refuse(const QString &text) {
    return MovePrediction{MovePrediction::Kind::Refused, text, {}};
}

MovePrediction abstain() { return MovePrediction{MovePrediction::Kind::Abstained, {}, {}}; }

int ball_from_json(const QJsonValue &value) {
    if (!value.isDouble() && !value.isString()) {
        return HIDDEN_BALL;
    }
    const qint64 ball = json_util::integer(value, HIDDEN_BALL);
    // Clamping comes before narrowing because a plain cast could wrap: 4294967296 would turn into
    // 0, a real colour. It also keeps the sign, so a hidden ball stays hidden.
    return int(std::clamp<qint64>(ball, INT_MIN, INT_MAX));
}
}  // namespace

MovePrediction BallSortBoard::predict_move(int from, int to, const GlobalTranslations &texts) const {
    const auto refuse_with = [&texts](const char *key) { return refuse(texts.t(TEXTS, QLatin1String(key))); };
    if (!has_tube(from) || !has_tube(to) || from == to) {
        return refuse_with("invalid_move");
    }
    const BallTube &source = tubes_.at(from);
    const BallTube &destination = tubes_.at(to);

    if (source.isEmpty()) {
        return refuse_with("empty_tube");
    }
    // A full destination is named before any colour rule: it is the reason
    // the player can see.
    if (destination.size() >= capacity_) {
        return refuse_with("tube_full");
    }
    const int colour = source.last();
    if (is_hidden(colour)) {
        return abstain();
    }
    if (!destination.isEmpty()) {
        const int top = destination.last();
        if (is_hidden(top)) {
            return abstain();
        }
        if (top != colour) {
            return refuse_with("colours_differ");
        }
    }

    // Walks down from the top to the first ball of another colour, or to -1 when the tube holds a
    // single colour. For {1, 2, 2} it stops at index 0, so the run is 3 - 1 - 0 = 2.
    qsizetype below = source.size() - 1;
    while (below >= 0 && source.at(below) == colour) {
        --below;
    }
    const int run = int(source.size() - 1 - below);
    // Only what fits moves: a run of 2 into a tube holding 3 of 4 moves one ball and leaves the
    // other.
    const int count = std::min<qsizetype>(run, capacity_ - destination.size());
    // Moving the whole run would uncover a ball whose colour only the
    // service knows, and the service may reveal it as anything.
    if (count == run && below >= 0 && is_hidden(source.at(below))) {
        return abstain();
    }

    MovePrediction prediction{MovePrediction::Kind::Predicted, {}, tubes_};
    // Both references stay valid through the loop because the outer list is not resized, and they
    // name different tubes since equal indexes were refused above.
    BallTube &new_source = prediction.board[from];
    BallTube &new_destination = prediction.board[to];
    for (int i = 0; i < count; ++i) {
        new_destination.append(new_source.takeLast());
    }
    return prediction;
}

ViewChange BallSortBoard::changes_to(const BallTubes &next) const {
    ViewChange change;
    change.whole = next.size() != tubes_.size();
    for (qsizetype i = 0; i < next.size(); ++i) {
        // The size test must come first, as at() may not be called past the end. Capacity is not
        // compared here; a caller that changes it has to set whole itself.
        if (i >= tubes_.size() || tubes_.at(i) != next.at(i)) {
            change.changed_tubes.append(int(i));
        }
    }
    return change;
}

BallTubes BallSortBoard::tubes_from_json(const QJsonValue &value) {
    BallTubes tubes;
    if (!value.isArray()) {
        return tubes;
    }
    const QJsonArray list = value.toArray();
    tubes.reserve(list.size());
    for (const QJsonValue &tube_value : list) {
        BallTube tube;
        if (tube_value.isArray()) {
            const QJsonArray balls = tube_value.toArray();
            tube.reserve(balls.size());
            for (const QJsonValue &ball : balls) {
                tube.append(ball_from_json(ball));
            }
        }
        // An entry that is not a list still adds an empty tube, so the tubes after it keep their
        // indexes.
        tubes.append(std::move(tube));
    }
    return tubes;
}
