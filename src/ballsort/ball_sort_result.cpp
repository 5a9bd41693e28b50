#include "ballsort/ball_sort_result.h"

#include "core/json_util.h"

namespace {
const QString WAITING_FOR_OPPONENT =
    QStringLiteral("Waiting for opponent...\nCheck Recent Games later for results.");

bool has_value(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString two_decimals(double value) { return QString::number(value, 'f', 2); }

constexpr int ICON_SIZE = 72;
constexpr int HEADLINE_SIZE = 34;
constexpr int LINE_SIZE = 22;
constexpr int BLANK_SIZE = 12;

const QColor GOLD = QColor::fromRgbF(1.0f, 0.84f, 0.0f);
const QColor GREEN = QColor::fromRgbF(0.3f, 0.95f, 0.4f);
const QColor LIGHT_BLUE = QColor::fromRgbF(0.6f, 0.85f, 1.0f);
const QColor GREY_VIOLET = QColor::fromRgbF(0.72f, 0.66f, 0.86f);
const QColor ORANGE = QColor::fromRgbF(1.0f, 0.6f, 0.15f);
}  // namespace

QString BallSortResult::title() { return QStringLiteral("🎉 VICTORY! 🎉"); }

QString BallSortResult::waiting_text(const QJsonObject &game) {
    if (!has_value(game, QStringLiteral("my_time"))) {
        return WAITING_FOR_OPPONENT;
    }
    const double my_time = json_util::real(game.value(QStringLiteral("my_time")));
    return QStringLiteral("Solved in ") + two_decimals(my_time) + QStringLiteral(" s (timed by the server)!\n") +
           WAITING_FOR_OPPONENT;
}

QString BallSortResult::finished_on_load_text() {
    return QStringLiteral("Score submitted! ") + WAITING_FOR_OPPONENT;
}

BallSortResult BallSortResult::from_reply(const QJsonObject &reply, int level) {
    BallSortResult result;
    result.level = level;

    const QJsonObject game = reply.value(QStringLiteral("game")).toObject();
    const double my_time = json_util::real(game.value(QStringLiteral("my_time")), 0.0);
    result.time = has_value(reply, QStringLiteral("your_time"))
                      ? json_util::real(reply.value(QStringLiteral("your_time")), my_time)
                      : my_time;
    if (has_value(reply, QStringLiteral("opponent_time"))) {
        result.opponent_time = json_util::real(reply.value(QStringLiteral("opponent_time")));
    }
    result.winnings = json_util::real(reply.value(QStringLiteral("winnings")), 0.0);

    result.outcome = reply.contains(QStringLiteral("result"))
                         ? json_util::text(reply.value(QStringLiteral("result")))
                         : QStringLiteral("win");
    if (result.outcome == QStringLiteral("win")) {
        result.icon = QStringLiteral("🏆");
        result.headline = QStringLiteral("YOU WON!");
    } else if (result.outcome == QStringLiteral("draw")) {
        result.icon = QStringLiteral("🤝");
        result.headline = QStringLiteral("DRAW - STAKE REFUNDED");
    } else {
        result.icon = QStringLiteral("⏱️");
        result.headline = QStringLiteral("YOU LOST");
    }
    return result;
}

QList<ResultLine> BallSortResult::lines() const {
    using Kind = ResultLine::Kind;
    const ResultLine blank{Kind::Blank, QString(), QColor(), BLANK_SIZE};
    QList<ResultLine> lines{
        {Kind::Icon, icon, Qt::white, ICON_SIZE},
        blank,
        {Kind::Headline, headline, GOLD, HEADLINE_SIZE},
        blank,
        {Kind::Level, QStringLiteral("Level ") + QString::number(level) + QStringLiteral(" completed!"), GREEN,
         LINE_SIZE},
        blank,
        {Kind::Time, QStringLiteral("⏱️") + QStringLiteral(" Your time: ") + two_decimals(time) + QStringLiteral(" s"),
         LIGHT_BLUE, LINE_SIZE},
    };
    if (opponent_time) {
        lines.append({Kind::Opponent, QStringLiteral("Opponent: ") + two_decimals(*opponent_time) + QStringLiteral(" s"),
                      GREY_VIOLET, LINE_SIZE});
    }
    if (winnings > 0.0) {
        lines.append(blank);
        lines.append({Kind::Winnings, QStringLiteral("+") + two_decimals(winnings) + QStringLiteral(" coins"), GREEN,
                      LINE_SIZE});
    }
    lines.append(blank);
    lines.append({Kind::Cheer, QStringLiteral("🌟") + QStringLiteral(" Amazing work! ") + QStringLiteral("🌟"), ORANGE,
                  LINE_SIZE});
    return lines;
}
