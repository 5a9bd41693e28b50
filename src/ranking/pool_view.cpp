#include "ranking/pool_view.h"

#include "core/global_translations.h"
#include "core/json_util.h"
#include "ranking/ranking_format.h"

#include <QJsonArray>

namespace {
const QColor GREEN(0x5c, 0xe0, 0x7a);
const QColor AMBER(0xff, 0xb3, 0x2e);
}  // namespace

PoolView PoolView::from_reply(int status, const QByteArray &body, qint64 current_user_id,
                              const GlobalTranslations &texts) {
    PoolView view;
    view.title = texts.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament"));
    if (status != 200) {
        view.no_tournament = QStringLiteral("❌ Failed to load tournament (code %1)").arg(status);
        return view;
    }
    const std::optional<QJsonObject> reply = json_util::parse_object(body);
    if (!reply || reply->value(QStringLiteral("success")) != QJsonValue(true)) {
        view.no_tournament = QStringLiteral("❌ Server error");
        return view;
    }
    const QJsonObject pool = reply->value(QStringLiteral("pool")).toObject();
    if (pool.isEmpty()) {
        view.no_tournament = QStringLiteral("🎯 No active tournament right now.\nCheck back soon!");
        return view;
    }

    const QString name = pool.contains(QStringLiteral("name"))
                             ? json_util::text(pool.value(QStringLiteral("name")))
                             : texts.t(QStringLiteral("tournament"), QStringLiteral("🏆 Tournament"));
    view.title = QStringLiteral("🏆 ") + name + QStringLiteral(" 🏆");
    const QString word = pool.contains(QStringLiteral("status"))
                             ? json_util::text(pool.value(QStringLiteral("status"))).toUpper()
                             : QStringLiteral("SCHEDULED");
    const bool active = word == QLatin1String("ACTIVE");
    view.contest_line = (active ? QStringLiteral("🟢") : QStringLiteral("🟡")) + QLatin1Char(' ') + word +
                        QStringLiteral("  •  📅 ") + texts.t(QStringLiteral("ends"), QStringLiteral("Ends:")) +
                        QLatin1Char(' ') +
                        ranking_format::_fmt_date(json_util::text(pool.value(QStringLiteral("end_time"))));
    view.contest_colour = active ? GREEN : AMBER;
    view.prize_line = QStringLiteral("💰 ") + texts.t(QStringLiteral("prize_pool"), QStringLiteral("PRIZE POOL:")) +
                      QLatin1Char(' ') +
                      ranking_format::_fmt_coins(json_util::real(pool.value(QStringLiteral("prize_pool_total")))) +
                      QStringLiteral(" 🪙");

    const QJsonArray entries = reply->value(QStringLiteral("leaderboard")).toArray();
    if (entries.isEmpty()) {
        view.empty_board = QStringLiteral("No games played yet.\nBe the first to play!");
        return view;
    }
    bool own_listed = false;
    for (const QJsonValue &entry : entries) {
        view.rows.push_back(LeaderboardRow::from_entry(entry.toObject(), current_user_id));
        own_listed = own_listed || view.rows.back().own;
    }
    const QJsonValue my_rank = reply->value(QStringLiteral("my_rank"));
    if (!own_listed && my_rank.isObject()) {
        view.own_rank_follows = true;
        view.own_rank = LeaderboardRow::own_rank(my_rank.toObject());
    }
    return view;
}
