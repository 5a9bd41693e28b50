/*
 * Sorts incoming room text into kinds and builds the JSON objects the client sends. read only
 * classifies and unwraps; it does not check the members inside. The builders are plain functions
 * of their arguments and send nothing themselves.
 */
#include "match/room_messages.h"

#include "match/match_state.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace room_messages {

Incoming read(const QString &text) {
    // Empty text is Ignored rather than NotJson, which the parser would otherwise make of it.
    if (text.isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return {Kind::NotJson, {}};
    }
    if (!document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    // Tested first, so an object with both "state" and "type" is a snapshot. A "state" that is not
    // an object gives an empty snapshot.
    if (object.contains(QLatin1String("state"))) {
        return {Kind::Snapshot, object.value(QLatin1String("state")).toObject()};
    }
    if (object.contains(QLatin1String("players"))) {
        return {Kind::Snapshot, object};
    }
    if (object.contains(QLatin1String("type"))) {
        return {Kind::ServerMessage, object};
    }
    return {};
}

QJsonObject join(qint64 user_id, const QString &username) {
    return {{QStringLiteral("userId"), user_id}, {QStringLiteral("username"), username}};
}

// Row and column are the quotient and remainder of the index, so cell_index equals row * GRID_SIZE
// + col. The whole board goes along, so a symbol placed after this call would be missing from it.
QJsonObject move(const MatchState &state, int cell_index) {
    return {{QStringLiteral("type"), QStringLiteral("move")},
            {QStringLiteral("cell_index"), cell_index},
            {QStringLiteral("row"), cell_index / match_cells::GRID_SIZE},
            {QStringLiteral("col"), cell_index % match_cells::GRID_SIZE},
            {QStringLiteral("symbol"), state.my_code()},
            {QStringLiteral("board_state"), match_cells::texts(state.board)},
            {QStringLiteral("game_id"), state.game_id},
            {QStringLiteral("player_id"), state.current_player_id}};
}

QJsonObject win(qint64 winner_id) {
    return {{QStringLiteral("type"), QStringLiteral("win")}, {QStringLiteral("winner_id"), winner_id}};
}

QJsonObject quit(qint64 user_id) {
    return {{QStringLiteral("type"), QStringLiteral("quit")},
            {QStringLiteral("user_id"), user_id},
            {QStringLiteral("with_draw_offer"), false}};
}

QJsonObject draw_offer(qint64 from_user_id) {
    return {{QStringLiteral("type"), QStringLiteral("draw_offer")}, {QStringLiteral("from_user_id"), from_user_id}};
}

QJsonObject draw_accepted() { return {{QStringLiteral("type"), QStringLiteral("draw_accepted")}}; }

QJsonObject draw_declined() { return {{QStringLiteral("type"), QStringLiteral("draw_declined")}}; }

}  // namespace room_messages
