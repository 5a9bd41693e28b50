/*
 * Maps the path and method of a head-to-head request to one call on Matchmaking or Matches and
 * turns the result into JSON bytes. dispatch() tries the path shapes in turn, and nullopt tells
 * the caller that the path is not served here. The acting player comes from the authorization
 * header, never from the path or body. Game rules are left to Matches; the one check made here on
 * a report's content is who a win is claimed for.
 */
#include "match_api.h"

#include "accounts.h"
#include "api_error.h"
#include "api_routing.h"
#include "json_body.h"
#include "matches.h"
#include "matchmaking.h"

#include <QJsonDocument>
#include <algorithm>

namespace devserver {

using namespace routing;

namespace {

// Refusals come through here as well as successes: both are a MatchOutcome with its own status.
// Replies that do not pass through here leave the caller's status as it was.
QByteArray answer(const MatchOutcome &outcome, int *status) {
    *status = outcome.status;
    return json_bytes(outcome.body);
}

}  // namespace

std::optional<QByteArray> MatchApi::dispatch(const HttpRequestData &request, const QStringList &parts,
                                             int *status) {
    const QString &head = parts.value(0);
    const qsizetype n = parts.size();
    // Both are lambdas so that a path not served here costs neither a token check nor a parse, and
    // each route decides when they run.
    auto user = [&] { return accounts_.authenticate(request.header("authorization")).id; };
    auto body = [&] { return JsonBody::parse(request.body); };

    if (n == 2 && head == QLatin1String("matchmaking")) {
        const QString &action = parts[1];
        if (action == QLatin1String("join")) {
            require_method(request, "POST");
            // Taken in a statement of its own because C++ does not fix the order in which
            // arguments are evaluated: the player is identified before the body is parsed.
            const qint64 id = user();
            return answer(matchmaking_.join(id, body()), status);
        }
        if (action == QLatin1String("status")) {
            require_method(request, "GET");
            return answer(matchmaking_.status(user()), status);
        }
        if (action == QLatin1String("leave")) {
            require_method(request, "POST");
            const qint64 id = user();
            body();
            return answer(matchmaking_.leave(id), status);
        }
        return std::nullopt;
    }
    if (n == 1 && head == QLatin1String("toggle-notifications")) {
        require_method(request, "POST");
        const qint64 id = user();
        return json_bytes(matchmaking_.toggle_notifications(id, body()));
    }
    if (n == 2 && head == QLatin1String("users")) {
        require_method(request, "GET");
        const qint64 subject = path_id(parts[1]);
        return user_lookup(user(), subject);
    }
    // Two parts read the match record, three parts report something about it; all other shapes
    // belong elsewhere.
    if (head != QLatin1String("games") || (n != 2 && n != 3))
        return std::nullopt;
    const qint64 match_id = path_id(parts[1]);
    if (n == 2) {
        require_method(request, "GET");
        return answer(matches_.record(user(), match_id), status);
    }
    const QString &action = parts[2];
    // Checked before the action is looked at, so the method check also comes first for an action
    // that turns out to be unknown.
    require_method(request, "POST");
    const qint64 id = user();
    // Every report names its player by the token alone; what the body says
    // about players, winners or the board is not taken from it.
    if (action == QLatin1String("move"))
        return answer(matches_.move(id, match_id, body().integer("cell_index")), status);
    if (action == QLatin1String("win")) {
        const JsonBody claim = body();
        // The field may be missing or null; when present it must be the caller's own id. Player 7
        // sending 8 gets 409 and the match is not touched.
        const QJsonValue named = claim.object().value("winner_id");
        if (!named.isUndefined() && !named.isNull() && claim.integer("winner_id") != id)
            return answer(MatchOutcome{409, {{"success", false},
                                             {"message", "A win is claimed by its winner only"}}},
                          status);
        return answer(matches_.claim_win(id, match_id), status);
    }
    if (action == QLatin1String("quit"))
        return answer(matches_.quit(id, match_id), status);
    if (action == QLatin1String("draw_offer"))
        return answer(matches_.offer_draw(id, match_id), status);
    if (action == QLatin1String("draw"))
        return answer(matches_.accept_draw(id, match_id), status);
    if (action == QLatin1String("draw_offer_clear"))
        return answer(matches_.clear_draw_offer(id, match_id), status);
    // Neither call ends a match: acknowledge() only reports how it stands. Giving up goes through
    // "quit".
    if (action == QLatin1String("end") || action == QLatin1String("leave"))
        return answer(matches_.acknowledge(id, match_id), status);
    return std::nullopt;
}

QByteArray MatchApi::user_lookup(qint64 viewer_id, qint64 subject_id) {
    // A player may look up themselves and the players they have met in a
    // match, and only their public face: the masked name, never a phone.
    if (viewer_id != subject_id && !matches_.have_met(viewer_id, subject_id))
        throw ApiError{404, QStringLiteral("User not found")};
    // The same shown name fills both the username and the email field.
    const QString name = matches_.shown_name(viewer_id, subject_id);
    return json_bytes(QJsonObject{
        {"success", true},
        {"user", QJsonObject{{"id", subject_id}, {"username", name}, {"email", name}, {"phone", ""}}}});
}

}  // namespace devserver
