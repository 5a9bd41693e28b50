/*
 * Reads a pool reply through a chain of early returns: a failure or an absent pool leaves only a
 * title and `no_tournament`, an empty leaderboard stops after the header lines, and a full reply
 * goes on to the rows and perhaps the own-rank row. Members a return skips keep their defaults, so
 * a caller should look at `no_tournament`, then `empty_board`, before using the rows.
 * LeaderboardRow works out what each row says.
 */
#include "ranking/pool_view.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "core/local_text.h"
#include "ranking/ranking_format.h"

#include <QJsonArray>

namespace {
const QColor GREEN(0x5c, 0xe0, 0x7a);
const QColor AMBER(0xff, 0xb3, 0x2e);

// The screen's own words read the same in every language; the tournament's
// title and the labels of its lines come from the shared table.
constexpr LocalText TEXTS[] = {
    {u"load_failed", u"❌ Failed to load tournament (code {code})", u"", u"", u""},
    {u"server_error", u"❌ Server error", u"", u"", u""},
    {u"no_tournament", u"🎯 No active tournament right now.\nCheck back soon!", u"", u"", u""},
    {u"named_title", u"🏆 {name} 🏆", u"", u"", u""},
    {u"scheduled", u"SCHEDULED", u"", u"", u""},
    {u"active_mark", u"🟢", u"", u"", u""},
    {u"waiting_mark", u"🟡", u"", u"", u""},
    {u"contest_line", u"{mark} {status}  •  📅 {ends} {date}", u"", u"", u""},
    {u"prize_line", u"💰 {label} {coins} 🪙", u"", u"", u""},
    {u"empty_board", u"No games played yet.\nBe the first to play!", u"", u"", u""},
};
}  // namespace

PoolView PoolView::from_reply(int status, const QByteArray &body, qint64 current_user_id,
                              const GlobalTranslations &texts) {
    PoolView view;
    // Set first so that each early return below still has a title; the pool's name replaces it
    // later.
    view.title = texts.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament"));
    // The status is judged before the body is parsed, so an error reply shows its code even when
    // it carries well-formed JSON.
    if (status != 200) {
        view.no_tournament =
            texts.t(TEXTS, QStringLiteral("load_failed"), {{QStringLiteral("code"), QString::number(status)}});
        return view;
    }
    const std::optional<QJsonObject> reply = json_util::parse_object(body);
    // Only the JSON boolean true passes this comparison; the number 1, the text "true" and a
    // missing member all count as a server error.
    if (!reply || reply->value(QStringLiteral("success")) != QJsonValue(true)) {
        view.no_tournament = texts.t(TEXTS, QStringLiteral("server_error"));
        return view;
    }
    const QJsonObject pool = reply->value(QStringLiteral("pool")).toObject();
    // toObject() gives an empty object for a missing, null or non-object member, so all of these
    // read as no tournament.
    if (pool.isEmpty()) {
        view.no_tournament = texts.t(TEXTS, QStringLiteral("no_tournament"));
        return view;
    }

    const QString name = pool.contains(QStringLiteral("name"))
                             ? json_util::text(pool.value(QStringLiteral("name")))
                             : texts.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament"));
    view.title = texts.t(TEXTS, QStringLiteral("named_title"), {{QStringLiteral("name"), name}});
    // The service's status word is shown as it is sent, in capitals; it
    // decides the colour, so it is compared before any text is made of it.
    const QString word = pool.contains(QStringLiteral("status"))
                             ? json_util::text(pool.value(QStringLiteral("status"))).toUpper()
                             : texts.t(TEXTS, QStringLiteral("scheduled"));
    // The word is already in capitals, so "active" matches too. Any other status, SCHEDULED
    // included, gets the yellow mark and amber.
    const bool active = word == QLatin1String("ACTIVE");
    view.contest_line = texts.t(
        TEXTS, QStringLiteral("contest_line"),
        {{QStringLiteral("mark"), texts.t(TEXTS, active ? QStringLiteral("active_mark") : QStringLiteral("waiting_mark"))},
         {QStringLiteral("status"), word},
         {QStringLiteral("ends"), texts.t(QStringLiteral("ends"), QStringLiteral("Ends:"))},
         {QStringLiteral("date"), ranking_format::_fmt_date(json_util::text(pool.value(QStringLiteral("end_time"))))}});
    view.contest_colour = active ? GREEN : AMBER;
    view.prize_line = texts.t(
        TEXTS, QStringLiteral("prize_line"),
        {{QStringLiteral("label"), texts.t(QStringLiteral("prize_pool"), QStringLiteral("PRIZE POOL:"))},
         {QStringLiteral("coins"),
          ranking_format::_fmt_coins(json_util::real(pool.value(QStringLiteral("prize_pool_total"))))}});

    const QJsonArray entries = reply->value(QStringLiteral("leaderboard")).toArray();
    // Returning here, before `my_rank` is read, is what keeps the own-rank row off an empty board.
    if (entries.isEmpty()) {
        view.empty_board = texts.t(TEXTS, QStringLiteral("empty_board"));
        return view;
    }
    bool own_listed = false;
    for (const QJsonValue &entry : entries) {
        view.rows.push_back(LeaderboardRow::from_entry(entry.toObject(), current_user_id, texts));
        // Once one row is the player's own this stays true, wherever in the table that row stands.
        own_listed = own_listed || view.rows.back().own;
    }
    const QJsonValue my_rank = reply->value(QStringLiteral("my_rank"));
    // A player already in the table is not shown a second time, and a null or missing `my_rank`
    // fails isObject(), leaving `own_rank_follows` false.
    if (!own_listed && my_rank.isObject()) {
        view.own_rank_follows = true;
        view.own_rank = LeaderboardRow::own_rank(my_rank.toObject(), texts);
    }
    return view;
}
