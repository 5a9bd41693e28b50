#pragma once

#include "core/service_request.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

// The match record as GET "/games/" + id answers it: {"success": true,
// "game": {...}}. Null ids read as 0.
struct MatchRecord {
    qint64 player1_id = 0;  // holds "X" and moves first
    qint64 player2_id = 0;
    qint64 current_turn_user_id = 0;
    QJsonValue board_state;  // a list of numeric cells, or text holding one
    QString status;          // "completed", "crash", anything else: running
    qint64 winner_id = 0;    // when completed: 0 for a draw
    bool draw_offer_pending = false;
    qint64 draw_offer_from = 0;

    // nullopt unless "success" is true and "game" is an object.
    static std::optional<MatchRecord> from_reply(const QJsonObject &reply);

    bool completed() const { return status == QLatin1String("completed"); }
    bool crashed() const { return status == QLatin1String("crash"); }
    // The opponent of `own_id` (player 2 unless the own id is player 2).
    qint64 opponent_of(qint64 own_id) const { return own_id == player1_id ? player2_id : player1_id; }
};

// What GET "/games/" + id completed with: the record when the service
// answered status 200 with one, beside the reply itself, by which a
// screen tells a match not stored yet (404) from a service out of reach.
struct MatchRecordReply {
    ServiceReply reply;
    std::optional<MatchRecord> record;

    static MatchRecordReply from_reply(const ServiceReply &reply);

    using Done = std::function<void(const MatchRecordReply &answer)>;
    // Sends the call on the caller's request object, with its policy and
    // lifetime; answers as ServiceRequest::get does.
    static bool fetch(ServiceRequest &request, qint64 game_id, Done done);
};
