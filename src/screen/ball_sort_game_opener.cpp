/*
 * Builds the ball-sort game screen and hands it to the session to present, but only when the
 * session has a screen host; without one it logs an error and creates nothing.
 */
#include "screen/ball_sort_game_opener.h"

#include "core/app_context.h"
#include "core/console.h"
#include "core/global_session.h"
#include "screen/ball_sort_game.h"

bool open_ball_sort_game(AppContext &context, qint64 game_id, int level, qint64 play_price_id, bool matched) {
    if (!context.session.screen_host()) {
        console::error(QStringLiteral("Cannot open the game screen: no screen tree"));
        return false;
    }
    context.session.present_screen(new BallSortGame(context, game_id, level, play_price_id, matched));
    return true;
}
