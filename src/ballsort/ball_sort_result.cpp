/*
 * Turns the service's JSON about a game's end into text for the player. from_reply reads the reply
 * once into plain fields and picks the icon and headline from the outcome; lines then lays those
 * fields out as styled rows without going back to the JSON. The status texts for a player still
 * waiting are built apart from that, from the game object or from fixed wording alone. All of them
 * take their words from the one table here, looked up by key.
 */
#include "ballsort/ball_sort_result.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"

namespace {
// The end of a game reads the same in every language.
constexpr LocalText TEXTS[] = {
    {u"title", u"🎉 VICTORY! 🎉", u"", u"", u""},
    {u"waiting", u"Waiting for opponent...\nCheck Recent Games later for results.", u"", u"", u""},
    {u"solved_in", u"Solved in {seconds} s (timed by the server)!\n", u"", u"", u""},
    {u"score_submitted", u"Score submitted! ", u"", u"", u""},
    {u"won", u"YOU WON!", u"", u"", u""},
    {u"draw", u"DRAW - STAKE REFUNDED", u"", u"", u""},
    {u"lost", u"YOU LOST", u"", u"", u""},
    {u"level_completed", u"Level {level} completed!", u"", u"", u""},
    {u"your_time", u"⏱️ Your time: {seconds} s", u"", u"", u""},
    {u"opponent_time", u"Opponent: {seconds} s", u"", u"", u""},
    {u"winnings", u"+{amount} coins", u"", u"", u""},
    {u"cheer", u"🌟 Amazing work! 🌟", u"", u"", u""},
};

// A missing key reads as undefined and an explicit null as null; both count as no value. Zero does
// count, so an opponent time of 0 still gets its row.
bool has_value(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// Fixed notation with a point whatever the system locale: 7.5 gives "7.50".
QString two_decimals(double value) { return QString::number(value, 'f', 2); }

// Pixel sizes for ResultLine::pixel_size. A blank row has no text, so its size is what sets the
// gap.
constexpr int ICON_SIZE = 72;
constexpr int HEADLINE_SIZE = 34;
constexpr int LINE_SIZE = 22;
constexpr int BLANK_SIZE = 12;

// Channels run from 0 to 1, so a green of 0.84 is about 214 of 255.
const QColor GOLD = QColor::fromRgbF(1.0f, 0.84f, 0.0f);
const QColor GREEN = QColor::fromRgbF(0.3f, 0.95f, 0.4f);
const QColor LIGHT_BLUE = QColor::fromRgbF(0.6f, 0.85f, 1.0f);
const QColor GREY_VIOLET = QColor::fromRgbF(0.72f, 0.66f, 0.86f);
const QColor ORANGE = QColor::fromRgbF(1.0f, 0.6f, 0.15f);
}  // namespace

QString BallSortResult::title(const GlobalTranslations &texts) { return texts.t(TEXTS, QStringLiteral("title")); }

QString BallSortResult::waiting_text(const QJsonObject &game, const GlobalTranslations &texts) {
    const QString waiting = texts.t(TEXTS, QStringLiteral("waiting"));
    // With no time from the service the sentence about it is left out, rather than claiming 0.00
    // seconds.
    if (!has_value(game, QStringLiteral("my_time"))) {
        return waiting;
    }
    const double my_time = json_util::real(game.value(QStringLiteral("my_time")));
    // The first text ends in a line break, so a my_time of 41.5 puts "Solved in 41.50 s" on a line
    // above the waiting text.
    return texts.t(TEXTS, QStringLiteral("solved_in"), {{QStringLiteral("seconds"), two_decimals(my_time)}}) + waiting;
}

QString BallSortResult::finished_on_load_text(const GlobalTranslations &texts) {
    return texts.t(TEXTS, QStringLiteral("score_submitted")) + texts.t(TEXTS, QStringLiteral("waiting"));
}

BallSortResult BallSortResult::from_reply(const QJsonObject &reply, int level, const GlobalTranslations &texts) {
    BallSortResult result;
    result.level = level;

    // A missing game gives an empty object, so the lookup below finds nothing instead of failing.
    const QJsonObject game = reply.value(QStringLiteral("game")).toObject();
    const double my_time = json_util::real(game.value(QStringLiteral("my_time")), 0.0);
    // The reply's own your_time comes first. The game's my_time stands in when that is missing or
    // null, and is also the default for the conversion.
    result.time = has_value(reply, QStringLiteral("your_time"))
                      ? json_util::real(reply.value(QStringLiteral("your_time")), my_time)
                      : my_time;
    // Left unset when absent, not 0, because lines shows the opponent's row only if this holds a
    // value.
    if (has_value(reply, QStringLiteral("opponent_time"))) {
        result.opponent_time = json_util::real(reply.value(QStringLiteral("opponent_time")));
    }
    result.winnings = json_util::real(reply.value(QStringLiteral("winnings")), 0.0);

    // Only a reply without the key counts as a win by default. A null result is still contained,
    // so it goes through the conversion like any other value.
    result.outcome = reply.contains(QStringLiteral("result"))
                         ? json_util::text(reply.value(QStringLiteral("result")))
                         : QStringLiteral("win");
    if (result.outcome == QStringLiteral("win")) {
        result.icon = QStringLiteral("🏆");
        // Stored as finished wording: lines copies the headline and does not look it up again.
        result.headline = texts.t(TEXTS, QStringLiteral("won"));
    } else if (result.outcome == QStringLiteral("draw")) {
        result.icon = QStringLiteral("🤝");
        result.headline = texts.t(TEXTS, QStringLiteral("draw"));
    } else {
        result.icon = QStringLiteral("⏱️");
        result.headline = texts.t(TEXTS, QStringLiteral("lost"));
    }
    return result;
}

QList<ResultLine> BallSortResult::lines(const GlobalTranslations &texts) const {
    using Kind = ResultLine::Kind;
    // Each text used with this has a single placeholder. The name must match the word in its
    // braces, as "level" does for {level}.
    const auto text = [&texts](const QString &key, const QString &name, const QString &value) {
        return texts.t(TEXTS, key, {{name, value}});
    };
    const QString seconds = QStringLiteral("seconds");
    const ResultLine blank{Kind::Blank, QString(), QColor(), BLANK_SIZE};
    // These seven rows appear for every outcome, a loss included.
    QList<ResultLine> lines{
        {Kind::Icon, icon, Qt::white, ICON_SIZE},
        blank,
        {Kind::Headline, headline, GOLD, HEADLINE_SIZE},
        blank,
        {Kind::Level, text(QStringLiteral("level_completed"), QStringLiteral("level"), QString::number(level)), GREEN,
         LINE_SIZE},
        blank,
        {Kind::Time, text(QStringLiteral("your_time"), seconds, two_decimals(time)), LIGHT_BLUE, LINE_SIZE},
    };
    // Follows the player's time with no blank between, so the two times read as a pair.
    if (opponent_time) {
        lines.append({Kind::Opponent, text(QStringLiteral("opponent_time"), seconds, two_decimals(*opponent_time)),
                      GREY_VIOLET, LINE_SIZE});
    }
    // The spacer is added together with its row, so a game without winnings shows no double gap.
    // The list has 9 rows at least, and 12 with both an opponent time and winnings.
    if (winnings > 0.0) {
        lines.append(blank);
        lines.append({Kind::Winnings, text(QStringLiteral("winnings"), QStringLiteral("amount"), two_decimals(winnings)),
                      GREEN, LINE_SIZE});
    }
    lines.append(blank);
    lines.append({Kind::Cheer, texts.t(TEXTS, QStringLiteral("cheer")), ORANGE, LINE_SIZE});
    return lines;
}
