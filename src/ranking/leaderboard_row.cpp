/*
 * Turns one JSON entry into the strings, flags and tint of a leaderboard row, and derives the
 * card's colours from them. Table rows come from from_entry and the extra row of a player outside
 * the table from own_rank; both share the same stats and coin formatting. The colour methods read
 * only `tint` and `own`, so both must be set before a row is painted.
 */
#include "ranking/leaderboard_row.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "ranking/ranking_format.h"

namespace {
const QColor LIGHT_BLUE(0x8f, 0xd3, 0xff);
const QColor WHITE(0xff, 0xff, 0xff);

// A row's words read the same in every language.
constexpr LocalText TEXTS[] = {
    {u"stats", u"{games} games  {wins}W", u"", u"", u""},
    {u"own_name", u"👤 {name}", u"", u"", u""},
    {u"you", u"👤 You", u"", u"", u""},
    {u"not_in_top", u"{stats}  • Not in Top 15 yet", u"", u"", u""},
    {u"prize", u"{coins} 🪙", u"", u"", u""},
    {u"win_more", u"Win more! 💪", u"", u"", u""},
};

QString stats_of(const QJsonObject &record, const GlobalTranslations &texts) {
    return texts.t(TEXTS, QStringLiteral("stats"),
                   {{QStringLiteral("games"),
                     QString::number(json_util::integer(record.value(QStringLiteral("games_played"))))},
                    {QStringLiteral("wins"), QString::number(json_util::integer(record.value(QStringLiteral("wins"))))}});
}

QString prize_of(double coins, const GlobalTranslations &texts) {
    return texts.t(TEXTS, QStringLiteral("prize"), {{QStringLiteral("coins"), ranking_format::_fmt_coins(coins)}});
}
}  // namespace

LeaderboardRow LeaderboardRow::from_entry(const QJsonObject &entry, qint64 current_user_id,
                                          const GlobalTranslations &texts) {
    LeaderboardRow row;
    const qint64 rank = json_util::integer(entry.value(QStringLiteral("rank")));
    static const char *const MEDALS[] = {"🥇", "🥈", "🥉"};
    // The flag also guards the array index below: ranks 1 to 3 map to 0 to 2, and every other
    // value, 0 and negatives included, becomes "#" and the number.
    row.medal = rank >= 1 && rank <= 3;
    row.rank_text = row.medal ? QString::fromUtf8(MEDALS[rank - 1]) : QLatin1Char('#') + QString::number(rank);
    // The fallback of -1 keeps an entry without a user id from matching a real player's id.
    row.own = json_util::integer(entry.value(QStringLiteral("user_id")), -1) == current_user_id;
    const QString name = ranking_format::leader_name(entry, texts);
    row.name = row.own ? texts.t(TEXTS, QStringLiteral("own_name"), {{QStringLiteral("name"), name}}) : name;
    row.stats = stats_of(entry, texts);
    row.score_text = ranking_format::_fmt_coins(json_util::real(entry.value(QStringLiteral("tournament_score"))));
    row.prize_text = prize_of(json_util::real(entry.value(QStringLiteral("prize_coins"))), texts);
    row.pct_text = ranking_format::percent(json_util::real(entry.value(QStringLiteral("prize_pct"))));
    // A medal place goes before ownership: the player's own row at rank 2 is Silver, not Blue, and
    // is told apart by its name, border and stronger fill.
    switch (rank) {
    case 1:
        row.tint = Tint::Gold;
        break;
    case 2:
        row.tint = Tint::Silver;
        break;
    case 3:
        row.tint = Tint::Bronze;
        break;
    default:
        row.tint = row.own ? Tint::Blue : Tint::Navy;
    }
    return row;
}

LeaderboardRow LeaderboardRow::own_rank(const QJsonObject &my_rank, const GlobalTranslations &texts) {
    LeaderboardRow row;
    const qint64 rank = json_util::integer(my_rank.value(QStringLiteral("rank")));
    // Rank 0 means no rank here and shows "?", whereas from_entry would write "#0".
    row.rank_text = rank != 0 ? QLatin1Char('#') + QString::number(rank) : QStringLiteral("?");
    row.name = texts.t(TEXTS, QStringLiteral("you"));
    // The finished stats text is itself a value of the outer text, giving for example "12 games
    // 3W  • Not in Top 15 yet".
    row.stats = texts.t(TEXTS, QStringLiteral("not_in_top"), {{QStringLiteral("stats"), stats_of(my_rank, texts)}});
    row.score_text = ranking_format::_fmt_coins(json_util::real(my_rank.value(QStringLiteral("tournament_score"))));
    // The prize is fixed at zero, whatever the reply holds for it.
    row.prize_text = prize_of(0, texts);
    row.pct_text = texts.t(TEXTS, QStringLiteral("win_more"));
    row.own = true;
    row.own_rank_row = true;
    row.tint = Tint::Blue;
    return row;
}

// Ownership changes the opacity of the medal tints only, such as 0.45 instead of 0.25 for gold;
// Navy and Blue keep the initial 1.0.
QColor LeaderboardRow::fill() const {
    QColor colour;
    double opacity = 1.0;
    switch (tint) {
    case Tint::Gold:
        colour = QColor(0xff, 0xd7, 0x00);
        opacity = own ? 0.45 : 0.25;
        break;
    case Tint::Silver:
        colour = QColor(0xc0, 0xc0, 0xc8);
        opacity = own ? 0.4 : 0.22;
        break;
    case Tint::Bronze:
        colour = QColor(0xcd, 0x7f, 0x32);
        opacity = own ? 0.4 : 0.22;
        break;
    case Tint::Navy:
        colour = QColor(0x14, 0x1a, 0x3a);
        break;
    case Tint::Blue:
        colour = QColor(0x1f, 0x4f, 0x9a);
        break;
    }
    // Alpha is set last because each case assigns a new, opaque colour that would overwrite it.
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QColor LeaderboardRow::border() const { return own ? LIGHT_BLUE : QColor(); }

QColor LeaderboardRow::name_colour() const { return own ? LIGHT_BLUE : WHITE; }
