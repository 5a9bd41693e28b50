#pragma once

#include "ballsort/ball_sort_board.h"

#include <QJsonArray>
#include <QJsonObject>

// A board in the service's JSON form (tubes as arrays of ball values), for
// scripting board replies in tests and benchmarks.
inline QJsonArray tubes_json(const BallTubes &tubes) {
    QJsonArray list;
    for (const BallTube &tube : tubes) {
        QJsonArray balls;
        for (int ball : tube) {
            balls.append(ball);
        }
        list.append(balls);
    }
    return list;
}

// `base` with every field of `extra` set on it (extra wins).
inline QJsonObject merged(QJsonObject base, const QJsonObject &extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        base.insert(it.key(), it.value());
    }
    return base;
}

// A game as the service describes it: a board of four-ball tubes, with
// `extra` fields (finished, result, ...) beside the board.
inline QJsonObject game_json(const BallTubes &tubes, bool can_undo, int level,
                             const QJsonObject &extra = {}) {
    return merged({{QStringLiteral("tubes"), tubes_json(tubes)},
                   {QStringLiteral("capacity"), 4},
                   {QStringLiteral("can_undo"), can_undo},
                   {QStringLiteral("level"), level}},
                  extra);
}

// The service's success envelope around a game, with `extra` fields beside
// the game.
inline QJsonObject game_reply_json(const QJsonObject &game, const QJsonObject &extra = {}) {
    return merged({{QStringLiteral("success"), true}, {QStringLiteral("game"), game}}, extra);
}
