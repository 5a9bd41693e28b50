#pragma once

#include "ranking/leaderboard_row.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <vector>

class GlobalTranslations;

// The ranking screen's reading of one pool reply: either a no-tournament
// text, or the header lines and the rows in the order the screen shows
// them. Widget-free: the screen only lays it out.
struct PoolView {
    static PoolView from_reply(int status, const QByteArray &body, qint64 current_user_id,
                               const GlobalTranslations &texts);

    // Set when there is no tournament to show (a failure, or no pool); the
    // contest line and the list show it alone.
    QString no_tournament;

    QString title;         // "🏆 " name " 🏆"
    QString contest_line;  // "🟢 ACTIVE  •  📅 Ends: 2025-03-01 18:30"
    QColor contest_colour;
    QString prize_line;    // "💰 PRIZE POOL: 1.5K 🪙"

    // No entries: this text instead of the table (no column header, no
    // own-rank row).
    QString empty_board;
    std::vector<LeaderboardRow> rows;
    // The separator and the own-rank row go after the rows.
    bool own_rank_follows = false;
    LeaderboardRow own_rank;
};
