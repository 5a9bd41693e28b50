#include "screen/screen_registry.h"

#include "screen/ball_sort_before_play.h"
#include "screen/deposit_page.h"
#include "screen/before_play_page.h"
#include "screen/history_page.h"
#include "screen/home_page.h"
#include "screen/login_page.h"
#include "screen/matchmaking_page.h"
#include "screen/play_page.h"
#include "screen/profile_page.h"
#include "screen/ranking_page.h"
#include "screen/recent_games.h"
#include "screen/register_page.h"
#include "screen/settings_page.h"
#include "screen/start_page.h"
#include "screen/withdraw_page.h"

// One line per screen; screens that are not built yet have no entry, and a
// switch to their id is refused with a console error.
void register_app_screens(ScreenRegistry &registry) {
    registry.add<StartPage>();
    registry.add<LoginPage>();
    registry.add<RegisterPage>();
    registry.add<SettingsPage>();
    registry.add<ProfilePage>();
    registry.add<HomePage>();
    registry.add<BallSortBeforePlay>();
    registry.add<RecentGames>();
    registry.add<DepositPage>();
    registry.add<BeforePlayPage>();
    registry.add<MatchmakingPage>();
    registry.add<PlayPage>();
    registry.add<WithdrawPage>();
    registry.add<HistoryPage>();
    registry.add<RankingPage>();
}
