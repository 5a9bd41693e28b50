#pragma once

// What the screen benchmarks share: the median of a run's figures, the
// layout pass they take outside the timed part, and the ranking reply they
// time (15 rows, the player outside them).

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

// -1 for no figures.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return -1.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lays out everything under `root` that is waiting for it.
inline void lay_out(QWidget *root) {
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (widget->layout()) {
            widget->layout()->activate();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline QByteArray ranking_body() {
    QJsonArray board;
    for (int rank = 1; rank <= 15; ++rank) {
        board.append(QJsonObject{{"rank", rank},          {"user_id", 100 + rank}, {"email", "al**e@example.com"},
                                 {"games_played", 30},    {"wins", 20},            {"tournament_score", 60 - rank},
                                 {"prize_coins", 125.5}, {"prize_pct", 12.5}});
    }
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"pool", QJsonObject{{"name", "Bench Cup"}, {"status", "active"},
                                                          {"end_time", "2027-01-06T07:21:14Z"},
                                                          {"prize_pool_total", 1500}}},
                                     {"leaderboard", board},
                                     {"my_rank", QJsonObject{{"rank", 40}}}})
        .toJson(QJsonDocument::Compact);
}
