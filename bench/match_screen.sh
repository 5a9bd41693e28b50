#!/usr/bin/env bash
# The head-to-head board, in process and offscreen at phone size: one
# move's repaint on the painted grid beside a literal grid of 2500 styled
# push buttons, restyling the two buttons the move changes, and restyling
# every button as a redraw from the board does. Printed:
# "buttons_full_redraw_ms=<median> grid_vs_full_redraw=<ratio>" and
# "grid_move_repaint_ms=<median> buttons_move_repaint_ms=<median>
# grid_vs_buttons=<ratio>".
set -euo pipefail
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"
"$build/bench/bench_match_grid" --moves "${MATCH_BENCH_MOVES:-300}" 2>/dev/null
