#include "match/match_record.h"

#include "core/json_util.h"

std::optional<MatchRecord> MatchRecord::from_reply(const QJsonObject &reply) {
    if (reply.value("success") != QJsonValue(true) || !reply.value("game").isObject())
        return std::nullopt;
    const QJsonObject game = reply.value("game").toObject();
    MatchRecord record;
    record.player1_id = json_util::integer(game.value("player1_id"));
    record.player2_id = json_util::integer(game.value("player2_id"));
    record.current_turn_user_id = json_util::integer(game.value("current_turn_user_id"));
    record.board_state = game.value("board_state");
    record.status = json_util::text(game.value("status"));
    record.winner_id = json_util::integer(game.value("winner_id"));
    record.draw_offer_pending = game.value("draw_offer_pending").toBool(false);
    record.draw_offer_from = json_util::integer(game.value("draw_offer_from"));
    return record;
}
