#!/usr/bin/env bash
# Renders the screen pictures of docs/screens: the tests that draw the
# screens offscreen keep their pictures there when TOVI_SCREENS_DIR is set.
set -euo pipefail
cd "$(dirname "$0")/.."
TOVI_SCREENS_DIR="$PWD/docs/screens" exec bash scripts/test.sh \
  -R 'screen_pictures|ball_sort_before_play|ball_sort_game|recent_games|tovi_notices|simple_notification_manager|deposit_page|match_grid|register_page|profile_page|settings_page|before_play_page|matchmaking_page|match_pictures|withdraw_page|history_page|ranking_page'
