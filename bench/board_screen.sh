#!/usr/bin/env bash
# The ball-sort board, in process and offscreen at phone size:
#   - bench_ballsort_client: move_ball to the predicted view, beside move_ball
#     to the service's board over a kept-open loopback connection;
#   - bench_board_screen: a tap release on the destination tube to the end of
#     the repaint showing the prediction, the number of tube widgets that
#     repaint for a move that changes two tubes, and a whole-window repaint
#     beside it; and the same tap-to-paint with colour-blind marks on, in
#     rounds alternating with the plain board.
# Figures are printed, never asserted. The last two lines are
# "tap_to_paint_ms=<median> tubes_repainted=<n>" and
# "tap_to_paint_marks_ms=<median> marks_vs_plain=<ratio>".
set -euo pipefail
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"
"$build/bench/bench_ballsort_client" --moves "${BOARD_BENCH_CLIENT_MOVES:-2000}" 2>/dev/null
"$build/bench/bench_board_screen" --moves "${BOARD_BENCH_MOVES:-400}" 2>/dev/null
