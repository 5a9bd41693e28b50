#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class GlobalTranslations;

// What one card of the recent games list says, worked out from the
// service's entry and the signed-in player's id. Widget-free: the screen
// only turns it into labels and colours.
struct RecentGameCard {
    enum class State { PendingMatch, InProgress, Completed, Other };
    enum class Outcome { None, Won, Lost, Draw };

    static RecentGameCard from_entry(const QJsonObject &entry, qint64 player_id, const GlobalTranslations &texts);

    State state = State::Other;
    Outcome outcome = Outcome::None;

    QString header;         // "Game #" + id
    QString state_text;     // "⏳ Pending", ... or the service's own status
    QString info;           // "Level: 3 | Stake: 10.0 coins"
    QString time_line;      // "" when the card has none
    QString opponent_line;  // "" when the card has none
    QString result_text;    // "" unless decided with both times in

    // The game screen's values, for resuming the game.
    qint64 game_id = 0;
    int level = 1;
    qint64 play_price_id = 0;

    // The player holds one of the two seats, and whether the service has
    // already timed the player's solution.
    bool player_seated = false;
    bool player_finished = false;

    // A game still open on the service that the player has not finished.
    bool can_resume() const;

    std::optional<double> player_time;
    std::optional<double> opponent_time;
};
