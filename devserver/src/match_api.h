#pragma once

#include "http_message.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace devserver {

class Accounts;
class Matches;
class Matchmaking;

// The head-to-head calls under "/api/v1": matchmaking, the match record
// and its reports, the notifications flag and the opponent lookup. Runs
// inside the request's transaction like every other route.
class MatchApi {
public:
    MatchApi(Accounts &accounts, Matchmaking &matchmaking, Matches &matches)
        : accounts_(accounts), matchmaking_(matchmaking), matches_(matches) {}

    // The reply for a path it serves, or nullopt for one it does not.
    std::optional<QByteArray> dispatch(const HttpRequestData &request, const QStringList &parts,
                                       int *status);

private:
    QByteArray user_lookup(qint64 viewer_id, qint64 subject_id);

    Accounts &accounts_;
    Matchmaking &matchmaking_;
    Matches &matches_;
};

}  // namespace devserver
