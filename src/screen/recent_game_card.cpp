/*
 * Turns one entry of the service's list into the finished texts and flags of a card, so that the
 * screen can draw it without reading JSON. from_entry maps the status first, then finds the seat
 * the player holds and sorts the two times into own and opponent's. The time, opponent and result
 * lines are worked out from those values, so the seat step has to stay ahead of them. can_resume
 * later decides from the finished card alone.
 */
#include "screen/recent_game_card.h"

#include "core/game_format.h"
#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {
// A card reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"header", u"Game #{id}", u"", u"", u""},
    {u"state_pending", u"⏳ Pending", u"", u"", u""},
    {u"state_in_progress", u"🎮 In Progress", u"", u"", u""},
    {u"state_completed", u"✓ Completed", u"", u"", u""},
    {u"info", u"Level: {level} | Stake: {stake} coins", u"", u"", u""},
    {u"no_opponent_yet", u"Waiting for opponent", u"", u"", u""},
    {u"unnamed_opponent", u"Opponent", u"", u"", u""},
    {u"your_time", u"Your time: {seconds} seconds", u"", u"", u""},
    {u"waiting_to_join", u"Waiting for opponent to join...", u"", u"", u""},
    {u"complete_the_puzzle", u"Complete the puzzle!", u"", u"", u""},
    {u"waiting_to_finish", u"Waiting for opponent to finish...", u"", u"", u""},
    {u"opponent", u"Opponent: {name}", u"", u"", u""},
    {u"opponent_time", u" ({seconds} seconds)", u"", u"", u""},
    {u"won", u"🏆 You Won!", u"", u"", u""},
    {u"lost", u"😔 You Lost", u"", u"", u""},
    {u"draw", u"🤝 Draw", u"", u"", u""},
};

// No value means the seat has not been timed, which is not the same as a time of 0. NaN serves as
// the fallback, so an unreadable value also ends as "no time" while a real 0 is kept.
std::optional<double> time_of(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double seconds = json_util::real(value, nan);
    if (std::isnan(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

// An empty name counts as missing, so the card falls back to a worded text instead of showing
// "Opponent: " with nothing after it.
bool name_missing(const QJsonValue &value) {
    return value.isUndefined() || value.isNull() || json_util::text(value).isEmpty();
}

RecentGameCard::State state_of(const QString &status) {
    if (status == QLatin1String("pending_match")) {
        return RecentGameCard::State::PendingMatch;
    }
    if (status == QLatin1String("in_progress")) {
        return RecentGameCard::State::InProgress;
    }
    if (status == QLatin1String("completed")) {
        return RecentGameCard::State::Completed;
    }
    // The match is exact and case-sensitive: "Completed" with a capital lands here too, and the
    // card then shows that status as it came.
    return RecentGameCard::State::Other;
}

QString state_text_of(RecentGameCard::State state, const QString &status, const GlobalTranslations &texts) {
    switch (state) {
    case RecentGameCard::State::PendingMatch:
        return texts.t(TEXTS, QStringLiteral("state_pending"));
    case RecentGameCard::State::InProgress:
        return texts.t(TEXTS, QStringLiteral("state_in_progress"));
    case RecentGameCard::State::Completed:
        return texts.t(TEXTS, QStringLiteral("state_completed"));
    case RecentGameCard::State::Other:
        break;
    }
    // Reached for Other alone. The switch has no default, so a compiler that warns about unhandled
    // enumerators can point here when a state is added.
    return status;
}
}  // namespace

RecentGameCard RecentGameCard::from_entry(const QJsonObject &entry, qint64 player_id, const GlobalTranslations &texts) {
    const auto text = [&texts](const QString &key, const QHash<QString, QString> &values = {}) {
        return texts.t(TEXTS, key, values);
    };
    const auto seconds = [](double value) {
        return QHash<QString, QString>{{QStringLiteral("seconds"), game_format::seconds(value)}};
    };
    RecentGameCard card;
    const QString status = json_util::text(entry.value(QStringLiteral("status")));
    card.state = state_of(status);
    card.state_text = state_text_of(card.state, status, texts);

    card.game_id = json_util::integer(entry.value(QStringLiteral("id")));
    card.header = text(QStringLiteral("header"), {{QStringLiteral("id"), json_util::text(entry.value(QStringLiteral("id")))}});
    // An entry without a level counts as level 1, the same value the field starts with.
    card.level = int(json_util::integer(entry.value(QStringLiteral("level")), 1));
    card.play_price_id = json_util::integer(entry.value(QStringLiteral("play_price_id")));
    const double stake = json_util::real(entry.value(QStringLiteral("stake")));
    card.info = text(QStringLiteral("info"), {{QStringLiteral("level"), QString::number(card.level)},
                                              {QStringLiteral("stake"), game_format::decimal_number(stake)}});

    // A player without an id holds no seat: an id of 0 would otherwise match
    // an empty seat (reported as 0) and read the other player's time as ours.
    const bool known_player = player_id != 0;
    // Both seats are read before either is compared, because the player may hold one or the other.
    // For player 7 with player1_id 3 and player2_id 7, time2 becomes the player's time and time1
    // the opponent's.
    const qint64 seat1 = json_util::integer(entry.value(QStringLiteral("player1_id")));
    const qint64 seat2 = json_util::integer(entry.value(QStringLiteral("player2_id")));
    const QJsonValue name1 = entry.value(QStringLiteral("player1_username"));
    const QJsonValue name2 = entry.value(QStringLiteral("player2_username"));
    const std::optional<double> time1 = time_of(entry.value(QStringLiteral("player1_time")));
    const std::optional<double> time2 = time_of(entry.value(QStringLiteral("player2_time")));

    QString opponent_name;
    if (known_player && seat1 == player_id) {
        card.player_seated = true;
        // A nameless second seat is worded as an opponent still to come, a nameless first seat as
        // an opponent without a name. A name that is present goes through mask_email before it
        // reaches the card.
        opponent_name = name_missing(name2) ? text(QStringLiteral("no_opponent_yet"))
                                            : game_format::mask_email(json_util::text(name2));
        card.player_time = time1;
        card.opponent_time = time2;
    } else if (known_player && seat2 == player_id) {
        card.player_seated = true;
        opponent_name = name_missing(name1) ? text(QStringLiteral("unnamed_opponent"))
                                            : game_format::mask_email(json_util::text(name1));
        card.player_time = time2;
        card.opponent_time = time1;
    }
    // Whether the player is done follows from the time, not from the status: a game still
    // "in_progress" counts as finished for a player who has been timed.
    card.player_finished = card.player_time.has_value();

    // The player's own time takes precedence over the state. A completed game without it matches
    // no branch, and the line stays empty.
    if (card.player_time) {
        card.time_line = text(QStringLiteral("your_time"), seconds(*card.player_time));
    } else if (card.state == State::PendingMatch) {
        card.time_line = text(QStringLiteral("waiting_to_join"));
    } else if (card.state == State::InProgress) {
        card.time_line = card.player_seated ? text(QStringLiteral("complete_the_puzzle"))
                                            : text(QStringLiteral("waiting_to_finish"));
    }

    // A pending card already says in its time line that it waits for an opponent. A player without
    // a seat has no opponent_name, so that card gets no opponent line either.
    if (card.state != State::PendingMatch && !opponent_name.isEmpty()) {
        card.opponent_line = text(QStringLiteral("opponent"), {{QStringLiteral("name"), opponent_name}});
        if (card.opponent_time) {
            card.opponent_line += text(QStringLiteral("opponent_time"), seconds(*card.opponent_time));
        }
    }

    // Both times are set only in the seat branches, so player_id is not 0 here and a winner_id of
    // 0 cannot be mistaken for the player. For player 7, a winner_id of 7 gives Won, 3 gives Lost
    // and 0 gives Draw.
    if (card.state == State::Completed && card.player_time && card.opponent_time) {
        const qint64 winner = json_util::integer(entry.value(QStringLiteral("winner_id")));
        if (winner == player_id) {
            card.outcome = Outcome::Won;
            card.result_text = text(QStringLiteral("won"));
        } else if (winner != 0) {
            card.outcome = Outcome::Lost;
            card.result_text = text(QStringLiteral("lost"));
        } else {
            card.outcome = Outcome::Draw;
            card.result_text = text(QStringLiteral("draw"));
        }
    }
    return card;
}

// A pending game counts as open, so the player may play before an opponent joins. An id of 0 or
// below names no game that could be opened.
bool RecentGameCard::can_resume() const {
    return game_id > 0 && player_seated && !player_finished &&
           (state == State::PendingMatch || state == State::InProgress);
}
