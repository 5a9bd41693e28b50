/*
 * Scripts a fake service and a session so that a screen test can start from a match already in
 * play. board() builds the cells, record() wraps them in the service's answer, and open_loaded()
 * routes that answer, opens the screen and waits for it to load. Session values and routes are set
 * before the screen opens. The ids in the paths, the session and the record come from the same
 * constants, so they agree.
 */
#include "support/match_scene.h"

#include "core/global_session.h"
#include "screen/match_endings.h"
#include "screen/play_page.h"
#include "support/app_fixture.h"

#include <QLabel>
#include <memory>
#include <utility>
#include <QTest>

namespace match_scene {

QByteArray game_path(const char *action) {
    QByteArray path = "/api/v1/games/" + QByteArray::number(GAME_ID);
    return action ? path + '/' + action : path;
}

FakeService::Handler reports_acknowledged() {
    return [](const FakeRequest &request) {
        // The added slash limits this to actions: a POST to "/api/v1/games/42/win" matches, while
        // one to "/api/v1/games/42" or "/api/v1/games/421/win" gets the 404.
        if (request.method == "POST" && request.path().startsWith(game_path() + '/')) {
            return FakeReply::json(QJsonObject{{QStringLiteral("success"), true}});
        }
        return FakeReply::json(QJsonObject{{QStringLiteral("success"), false}}, 404);
    };
}

QJsonArray board(const QList<QPair<int, int>> &cells) {
    QList<int> codes(2500, 0);
    // Indexes must lie in 0 to 2499. When one index is given twice the later code wins; {1224, 2}
    // puts 2 at position 1224 of the array.
    for (const auto &[index, code] : cells) {
        codes[index] = code;
    }
    QJsonArray out;
    for (int code : codes) {
        out.append(code);
    }
    return out;
}

QJsonObject record(qint64 turn, const QJsonArray &cells, const QString &status, qint64 winner,
                   const QJsonObject &extra) {
    QJsonObject game{{QStringLiteral("player1_id"), OWN_ID},     {QStringLiteral("player2_id"), OPPONENT_ID},
                     {QStringLiteral("current_turn_user_id"), turn}, {QStringLiteral("board_state"), cells},
                     {QStringLiteral("status"), status},          {QStringLiteral("winner_id"), winner}};
    // Inserted last and into the inner game object, so a key in `extra` replaces the field of that
    // name, "status" for instance.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        game.insert(it.key(), it.value());
    }
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("game"), game}};
}

PlayPage *open_loaded(AppFixture &f, const Setup &setup) {
    if (!f.session->is_user_logged_in()) {
        f.sign_in(QJsonObject{{QStringLiteral("id"), OWN_ID},
                              {QStringLiteral("email"), QStringLiteral("ana@tovi.ht")},
                              {QStringLiteral("played_balance"), 20.0},
                              {QStringLiteral("real_balance"), 1.0}});
    }
    f.session->set_session_meta(QStringLiteral("current_game_id"), GAME_ID);
    // Seat 1 has to match record(), which puts OWN_ID in "player1_id".
    f.session->set_session_meta(QStringLiteral("player_number"), 1);
    f.session->set_session_meta(QStringLiteral("room_name"), setup.room_name);
    f.session->set_session_meta(QStringLiteral("in_game"), true);
    const FakeReply loaded = FakeReply::json(record(setup.turn, board(setup.cells)));
    if (setup.hold_polls) {
        auto answered = std::make_shared<bool>(false);
        // exchange() hands back the old flag: false on the first GET, which gets the record, then
        // true, so later ones are held. The flag is shared so that copies of the handler count
        // together.
        f.service.route("GET", game_path(), [loaded, answered](const FakeRequest &) {
            return std::exchange(*answered, true) ? FakeReply::held() : loaded;
        });
    } else {
        f.service.route("GET", game_path(), loaded);
    }
    f.service.route("GET", "/api/v1/users/" + QByteArray::number(OPPONENT_ID),
                    FakeReply::json(QJsonObject{
                        {QStringLiteral("success"), true},
                        {QStringLiteral("user"), QJsonObject{{QStringLiteral("email"), setup.opponent_email},
                                                            {QStringLiteral("phone"), QString()}}}}));
    if (setup.options) {
        // Copied because the factory stays in the registry, while `setup` may be a temporary that
        // ends with the call.
        const PlayPage::Options options = *setup.options;
        f.registry.add(screen_ids::MATCH,
                       [options](AppContext &context) -> QWidget * { return new PlayPage(context, options); });
    }
    auto *screen = qobject_cast<PlayPage *>(f.open(QStringLiteral("screen/playPage")));
    // Loaded, and the opponent's name is in its panel.
    const auto ready = [screen] {
        const auto *name = screen->findChild<QLabel *>(QStringLiteral("opponent_name"));
        return screen->state().markers.game_fully_loaded && name &&
               !name->text().startsWith(QStringLiteral("👤 ..."));
    };
    // The null test comes first, since `ready` uses the screen unchecked.
    if (!screen || !QTest::qWaitFor(ready, 10'000)) {
        return nullptr;
    }
    return screen;
}

// Takes open_loaded()'s nullptr as it is and passes it on.
MatchEndings *endings_of(PlayPage *screen) { return screen ? screen->findChild<MatchEndings *>() : nullptr; }

}  // namespace match_scene
