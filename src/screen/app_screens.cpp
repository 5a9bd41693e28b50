#include "screen/screen_registry.h"

#include "core/app_context.h"
#include "screen/home_page.h"
#include "screen/login_page.h"
#include "screen/start_page.h"
#include "screen/ball_sort_before_play.h"
#include "screen/recent_games.h"

// One line per screen; screens that are not built yet have no entry, and a
// switch to their id is refused with a console error.
void register_app_screens(ScreenRegistry &registry) {
    (void)registry;
    registry.add(QStringLiteral("screen/startPage"), [](AppContext &c) { return new StartPage(c); });
    registry.add(QStringLiteral("screen/loginPage"), [](AppContext &c) { return new LoginPage(c); });
    registry.add(QStringLiteral("screen/homePage"), [](AppContext &c) { return new HomePage(c); });
    registry.add(QStringLiteral("screen/ball_sort_before_play"), [](AppContext &c) { return new BallSortBeforePlay(c); });
    registry.add(QStringLiteral("screen/recent_games"), [](AppContext &c) { return new RecentGames(c); });
}
