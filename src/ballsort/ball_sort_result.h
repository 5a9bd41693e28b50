#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class GlobalTranslations;

// One line of the result display, top to bottom.
struct ResultLine {
    enum class Kind { Icon, Headline, Level, Time, Opponent, Winnings, Cheer, Blank };
    Kind kind = Kind::Blank;
    QString text;
    QColor colour;
    int pixel_size = 0;
};

// What the end of a game says, read from the move reply that ended it. The
// service decides the outcome; this only words it.
class BallSortResult {
public:
    // The dialog keeps this title for every outcome.
    static QString title(const GlobalTranslations &texts);
    // The status text when the player's solution waits for the opponent.
    // `game` is the reply's game object; its "my_time" is the service's time.
    static QString waiting_text(const QJsonObject &game, const GlobalTranslations &texts);
    // The status text when the board fetched on opening is already finished.
    static QString finished_on_load_text(const GlobalTranslations &texts);

    // A reply with "completed"; `level` is the level being played.
    static BallSortResult from_reply(const QJsonObject &reply, int level, const GlobalTranslations &texts);

    QString outcome;  // "win", "draw", or anything else for a loss
    QString icon;
    QString headline;
    int level = 1;
    double time = 0.0;
    std::optional<double> opponent_time;
    double winnings = 0.0;

    QList<ResultLine> lines(const GlobalTranslations &texts) const;
};
