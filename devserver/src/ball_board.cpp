#include "ball_board.h"

#include <QStringList>

namespace devserver {

BallBoard::BallBoard(int capacity, std::vector<std::vector<Ball>> tubes)
    : capacity_(capacity), tubes_(std::move(tubes)) {}

BallBoard::MoveResult BallBoard::apply_move(int from, int to) {
    const int count_tubes = tube_count();
    if (from < 0 || to < 0 || from >= count_tubes || to >= count_tubes)
        return {MoveError::NoSuchTube};
    if (from == to)
        return {MoveError::SameTube};
    std::vector<Ball> &source = tubes_[static_cast<size_t>(from)];
    std::vector<Ball> &destination = tubes_[static_cast<size_t>(to)];
    if (source.empty())
        return {MoveError::EmptySource};
    if (static_cast<int>(destination.size()) >= capacity_)
        return {MoveError::FullDestination};
    const std::int8_t colour = source.back().colour;
    if (!destination.empty() && destination.back().colour != colour)
        return {MoveError::ColourMismatch};

    int run = 0;
    for (auto ball = source.rbegin(); ball != source.rend(); ++ball) {
        if (ball->hidden || ball->colour != colour)
            break;
        ++run;
    }
    const int count = std::min(run, capacity_ - static_cast<int>(destination.size()));
    for (int i = 0; i < count; ++i) {
        destination.push_back(source.back());
        source.pop_back();
    }
    MoveResult result{MoveError::None, count, false};
    if (!source.empty() && source.back().hidden) {
        source.back().hidden = false;
        result.revealed = true;
    }
    return result;
}

void BallBoard::undo_move(int from, int to, int count) {
    std::vector<Ball> &source = tubes_.at(static_cast<size_t>(from));
    std::vector<Ball> &destination = tubes_.at(static_cast<size_t>(to));
    for (int i = 0; i < count && !destination.empty(); ++i) {
        source.push_back(destination.back());
        destination.pop_back();
    }
}

bool BallBoard::solved() const {
    for (const auto &tube : tubes_) {
        if (tube.empty())
            continue;
        if (static_cast<int>(tube.size()) != capacity_)
            return false;
        for (const Ball &ball : tube)
            if (ball.colour != tube.front().colour)
                return false;
    }
    return true;
}

int BallBoard::hidden_count() const {
    int hidden = 0;
    for (const auto &tube : tubes_)
        for (const Ball &ball : tube)
            hidden += ball.hidden ? 1 : 0;
    return hidden;
}

QJsonArray BallBoard::view() const {
    QJsonArray tubes;
    for (const auto &tube : tubes_) {
        QJsonArray balls;
        for (const Ball &ball : tube)
            balls.append(ball.hidden ? -1 : static_cast<int>(ball.colour));
        tubes.append(balls);
    }
    return tubes;
}

QString BallBoard::serialize() const {
    QString text;
    text.reserve(static_cast<qsizetype>(tubes_.size()) * capacity_ * 3);
    for (size_t t = 0; t < tubes_.size(); ++t) {
        if (t > 0)
            text += QLatin1Char('|');
        for (size_t b = 0; b < tubes_[t].size(); ++b) {
            if (b > 0)
                text += QLatin1Char(',');
            text += QString::number(tubes_[t][b].colour);
            if (tubes_[t][b].hidden)
                text += QLatin1Char('h');
        }
    }
    return text;
}

bool BallBoard::parse(const QString &text, int capacity, BallBoard *out) {
    std::vector<std::vector<Ball>> tubes;
    for (const QString &tube_text : text.split(QLatin1Char('|'))) {
        std::vector<Ball> tube;
        if (!tube_text.isEmpty()) {
            for (QString ball_text : tube_text.split(QLatin1Char(','))) {
                Ball ball;
                if (ball_text.endsWith(QLatin1Char('h'))) {
                    ball.hidden = true;
                    ball_text.chop(1);
                }
                bool ok = false;
                const int colour = ball_text.toInt(&ok);
                if (!ok || colour < 0 || colour > 127)
                    return false;
                ball.colour = static_cast<std::int8_t>(colour);
                tube.push_back(ball);
            }
        }
        if (static_cast<int>(tube.size()) > capacity)
            return false;
        tubes.push_back(std::move(tube));
    }
    *out = BallBoard(capacity, std::move(tubes));
    return true;
}

QString BallBoard::error_text(MoveError error) {
    switch (error) {
    case MoveError::None: return QString();
    case MoveError::NoSuchTube: return QStringLiteral("No such tube");
    case MoveError::SameTube: return QStringLiteral("Pick two different tubes");
    case MoveError::EmptySource: return QStringLiteral("Empty tube");
    case MoveError::FullDestination: return QStringLiteral("Tube is full");
    case MoveError::ColourMismatch: return QStringLiteral("Colors must match");
    }
    return QString();
}

}  // namespace devserver
