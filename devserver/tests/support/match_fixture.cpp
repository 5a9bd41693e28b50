/*
 * Sets up a head-to-head match through the service's HTTP calls and wraps the requests tests make
 * on it. pair_players fills a PairedMatch, whose ids and tokens http_move and record then use to
 * act as either player.
 */
#include "match_fixture.h"

namespace devserver::testing {

PairedMatch pair_players(ServiceFixture &f, const QString &name, qint64 played_cents, int price_id,
                         bool open) {
    PairedMatch m;
    m.x_token = f.player(name + QStringLiteral("-x@tovi.test"), played_cents, &m.x_id);
    m.o_token = f.player(name + QStringLiteral("-o@tovi.test"), played_cents, &m.o_id);
    const Reply first = f.post(QStringLiteral("/matchmaking/join"), {{"play_price_id", price_id}}, m.x_token);
    const Reply second = f.post(QStringLiteral("/matchmaking/join"), {{"play_price_id", price_id}}, m.o_token);
    // The first player joined before there was an opponent, so their room name is fetched from the
    // status once the second join has made the pair.
    const Reply status = f.get(QStringLiteral("/matchmaking/status"), m.x_token);
    m.id = second.json.value("game_id").toInteger();
    m.o_room = second.json.value("room_name").toString();
    m.x_room = status.json.value("room_name").toString();
    // The stake is measured as the drop in balance: 5000 before and 4750 after joining means 250.
    m.stake_cents = played_cents - f.played_cents(m.x_id);
    if (!first.success() || m.id == 0 || m.x_room.isEmpty())
        qWarning("pairing failed: %s / %s", first.body.constData(), second.body.constData());
    if (open) {
        f.get(m.path(), m.x_token);
        f.get(m.path(), m.o_token);
    }
    return m;
}

int http_move(ServiceFixture &f, const PairedMatch &m, qint64 user, int cell_index) {
    return f.post(m.path("move"), {{"cell_index", cell_index}}, m.token_of(user)).status;
}

QJsonObject record(ServiceFixture &f, const PairedMatch &m, qint64 user) {
    return f.get(m.path(), m.token_of(user)).json.value("game").toObject();
}

// Numbers cells row by row, 50 to a row: row 2, column 3 is 103. Columns must stay within 0 to 49
// to be unambiguous.
int cell(int row, int col) { return row * 50 + col; }

}  // namespace devserver::testing
