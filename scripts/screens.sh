#!/usr/bin/env bash
# Renders the screen pictures of docs/screens: the tests that draw the
# screens offscreen keep their pictures there when TOVI_SCREENS_DIR is set.
# Then the layout check's scenes (every screen, overlay and dialog) at
# 412x915, a common phone, and 360x640, a small one, go into
# docs/screens/412x915/ and docs/screens/360x640/.
set -euo pipefail
cd "$(dirname "$0")/.."
TOVI_SCREENS_DIR="$PWD/docs/screens" bash scripts/test.sh \
  -R 'screen_pictures|ball_sort_before_play|ball_sort_game|recent_games|tovi_notices|simple_notification_manager|deposit_page|match_grid|register_page|profile_page|settings_page|before_play_page|matchmaking_page|match_pictures|withdraw_page|history_page|ranking_page|entrance_frames'
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
TOVI_LAYOUT_SHOTS="$shots" QT_QPA_PLATFORM=offscreen build/debug/tests/test_screen_layout scene >/dev/null
for size in 412x915 360x640; do
  mkdir -p "docs/screens/$size"
  for shot in "$shots"/*@"$size".png; do
    name=$(basename "$shot" .png)
    name=${name%_@"$size"}
    name=${name%_}
    # The match screen's pictures are its own tests'.
    case "$name" in match | match_*) continue ;; esac
    cp "$shot" "docs/screens/$size/$name.png"
  done
done
