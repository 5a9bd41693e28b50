#!/usr/bin/env bash
# The head-to-head screen, in process and offscreen at phone size:
#   - one move's repaint on the painted grid beside a literal grid of 2500
#     styled push buttons redrawn as the board's redraw does it (every
#     cell's text and style set again), and beside the two-button restyle,
#     the least a button grid can do;
#   - check_win over a crowded board with no five (every cell looked at);
#   - the match screen polling a scripted service on loopback, from the
#     reply with one new opponent cell to the end of the grid's paint.
# Printed last: "grid_move_repaint_ms=<median> buttons_move_repaint_ms=<median>
# grid_vs_buttons=<ratio> check_win_us=<median> poll_to_paint_ms=<median>".
set -euo pipefail
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"
"$build/bench/bench_match_grid" --moves "${MATCH_BENCH_MOVES:-300}" 2>/dev/null
