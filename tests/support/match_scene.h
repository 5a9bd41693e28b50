#pragma once

#include <iterator>

#include "screen/play_page.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class AppFixture;
class MatchEndings;

// A head-to-head match as the screen tests bring it up against the
// scripted service: player 7 (X, seat 1) against player 9 in match 42.
namespace match_scene {

constexpr qint64 OWN_ID = 7;
constexpr qint64 OPPONENT_ID = 9;
constexpr qint64 GAME_ID = 42;

// "/api/v1/games/42" and its actions ("/api/v1/games/42/win", ...).
QByteArray game_path(const char *action = nullptr);

// The service's side for the endings: every report on the match (a POST
// under game_path()) acknowledged, anything not routed otherwise a 404.
FakeService::Handler reports_acknowledged();

// A board of numeric cells: every cell empty but `cells` (index, code).
QJsonArray board(const QList<QPair<int, int>> &cells);
// The match record as the service answers it.
QJsonObject record(qint64 turn, const QJsonArray &cells, const QString &status = QStringLiteral("active"),
                   qint64 winner = 0, const QJsonObject &extra = {});

// Built from an array rather than an initializer list: GCC 12 at -O3 takes the
// list's temporary for uninitialized and the release build fails under -Werror.
inline constexpr QPair<int, int> OPENING_CELLS[] = {{1224, 2}, {1225, 1}, {1275, 1}, {1276, 2}};

struct Setup {
    QList<QPair<int, int>> cells{std::begin(OPENING_CELLS), std::end(OPENING_CELLS)};
    qint64 turn = OWN_ID;
    QString room_name;  // "": the screen polls
    QString opponent_email = QStringLiteral("opponent.with.a.long.name@tovi.ht");
    // The record answers the load only; every poll after it waits for an
    // answer that does not come.
    bool hold_polls = false;
    // The screen's waits; the app's own when left out.
    std::optional<PlayPage::Options> options;
};

// Signs player 7 in unless someone is, puts the match into the session,
// routes its record and the opponent's name, opens screen/playPage and
// waits until the record has loaded. nullptr when it did not.
PlayPage *open_loaded(AppFixture &f, const Setup &setup = Setup());
// The screen's endings.
MatchEndings *endings_of(PlayPage *screen);

}  // namespace match_scene
