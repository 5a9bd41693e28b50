#!/usr/bin/env bash
# The start screen's floating signs, one frame each way: dirty rectangles
# (as shipped), the whole layer repainted, and a label widget per sign; the
# same frame with Qt's plain drop shadow on the buttons instead of the kept
# one, and without shadows; one button over a small repaint, each shadow way.
set -euo pipefail
"${TOVI_BUILD_DIR:?}/bench/bench_decoration" --benchmark_min_time=0.5
