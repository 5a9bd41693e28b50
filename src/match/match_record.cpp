/*
 * Fetches a stored match and turns the reply into typed fields. The reply is kept whatever
 * happened, and a record is added only when the answer is complete enough to read.
 */
#include "match/match_record.h"

#include "core/json_util.h"

std::optional<MatchRecord> MatchRecord::from_reply(const QJsonObject &reply) {
    // The comparison is strict: a "success" of 1 or "true" is refused.
    if (reply.value(QStringLiteral("success")) != QJsonValue(true) ||
        !reply.value(QStringLiteral("game")).isObject())
        return std::nullopt;
    const QJsonObject game = reply.value(QStringLiteral("game")).toObject();
    MatchRecord record;
    record.player1_id = json_util::integer(game.value(QStringLiteral("player1_id")));
    record.player2_id = json_util::integer(game.value(QStringLiteral("player2_id")));
    record.current_turn_user_id = json_util::integer(game.value(QStringLiteral("current_turn_user_id")));
    // Kept undecoded, so the reader can choose between decode_exact and the text that
    // decode_padded takes.
    record.board_state = game.value(QStringLiteral("board_state"));
    record.status = json_util::text(game.value(QStringLiteral("status")));
    record.winner_id = json_util::integer(game.value(QStringLiteral("winner_id")));
    record.draw_offer_pending = game.value(QStringLiteral("draw_offer_pending")).toBool(false);
    record.draw_offer_from = json_util::integer(game.value(QStringLiteral("draw_offer_from")));
    return record;
}

MatchRecordReply MatchRecordReply::from_reply(const ServiceReply &reply) {
    MatchRecordReply answer;
    answer.reply = reply;
    if (reply.ok() && reply.is_object()) {
        answer.record = MatchRecord::from_reply(reply.object);
    }
    return answer;
}

bool MatchRecordReply::fetch(ServiceRequest &request, qint64 game_id, Done done) {
    // The completion is called without a check, so it must hold a function. It runs before fetch
    // returns if the request cannot start, and not at all if the policy refuses the call.
    return request.get(QStringLiteral("/games/") + QString::number(game_id),
                       [done = std::move(done)](const ServiceReply &reply) { done(from_reply(reply)); });
}
