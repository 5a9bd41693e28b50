#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

class GlobalTranslations;

// What one row of the leaderboard says and how it is tinted, worked out
// from the service's entry and the signed-in player's id. Widget-free: the
// screen only turns it into labels and a painted card.
struct LeaderboardRow {
    enum class Tint { Gold, Silver, Bronze, Navy, Blue };

    static LeaderboardRow from_entry(const QJsonObject &entry, qint64 current_user_id,
                                     const GlobalTranslations &texts);
    // The row below the table for a player who is not in it ("my_rank").
    static LeaderboardRow own_rank(const QJsonObject &my_rank, const GlobalTranslations &texts);

    QString rank_text;   // "🥇", "🥈", "🥉", "#N" ("?" on the own-rank row)
    bool medal = false;  // the first three, drawn large
    QString name;        // with "👤 " on the player's own row
    QString stats;       // "N games  MW"
    QString score_text;
    QString prize_text;  // "N 🪙"
    QString pct_text;    // "N%"; "Win more! 💪" on the own-rank row
    bool own = false;
    bool own_rank_row = false;
    Tint tint = Tint::Navy;

    // The card's fill: the tint at its opacity (stronger on the own row).
    QColor fill() const;
    // The light-blue border of the player's own row; invalid otherwise.
    QColor border() const;
    QColor name_colour() const;
};
