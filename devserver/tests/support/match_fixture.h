#pragma once

#include "service_fixture.h"

#include <QJsonArray>

namespace devserver::testing {

// Two players paired at a stake through the matchmaking calls, as the
// service's head-to-head tests start them.
struct PairedMatch {
    qint64 id = 0;
    qint64 x_id = 0;  // player 1, holds X and moves first
    qint64 o_id = 0;
    QString x_token;
    QString o_token;
    QString x_room;
    QString o_room;
    qint64 stake_cents = 0;

    QString path(const char *action = nullptr) const {
        const QString base = QStringLiteral("/games/%1").arg(id);
        return action ? base + QLatin1Char('/') + QLatin1String(action) : base;
    }
    const QString &token_of(qint64 user) const { return user == x_id ? x_token : o_token; }
};

// Creates two players with `played_cents` each and pairs them at stake
// `price_id` (the first to join holds X). Both then fetch the record, so
// the match counts as opened and its clocks run.
PairedMatch pair_players(ServiceFixture &f, const QString &name, qint64 played_cents = 5000,
                         int price_id = 2, bool open = true);

// A move over HTTP; returns the status.
int http_move(ServiceFixture &f, const PairedMatch &m, qint64 user, int cell);
// The match record's "game" object as `user` sees it.
QJsonObject record(ServiceFixture &f, const PairedMatch &m, qint64 user);
int cell(int row, int col);

}  // namespace devserver::testing
