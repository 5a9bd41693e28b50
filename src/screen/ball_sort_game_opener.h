#pragma once

#include <QtGlobal>

struct AppContext;

// Opens the ball-sort game screen for a game that exists on the service,
// in place of the screen on display. The stake screen uses it for a game it
// has just started, the recent games list to resume one.
//
// Answers false, showing nothing, when the game screen cannot be shown
// (there is no screen tree to show it in); the caller then tells the player.
bool open_ball_sort_game(AppContext &context, qint64 game_id, int level, qint64 play_price_id, bool matched);
