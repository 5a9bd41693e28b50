#pragma once

#include "ballsort/ball_sort_board.h"

#include <QJsonArray>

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
