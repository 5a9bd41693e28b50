#!/usr/bin/env bash
# The screens' entrance (the 0.5 s scale and fade every screen plays), one
# frame at a time, in a 412x915 window (offscreen), per screen:
#   entrance_frame_ms_<name>  median frame while the screen's content stays
#                             as it is (the home screen's floating signs
#                             moving on their own ticks)
#   entrance_first_ms_<name>  the entrance's first painted frame
#   direct_frame_ms_<name>    the same screen repainted straight once the
#                             entrance is over: what a frame costs without it
#   renders_<name>            pictures of the screen all those frames made
# then entrance_frame_ms and direct_frame_ms, medians over the screens. With
# valgrind, entrance_instr_per_frame_<name>: the instructions of one entrance
# frame (all threads), from two callgrind runs of two entrances each whose
# frames are played once and three times over: the difference over the
# frames added.
set -euo pipefail
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_entrance"
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
  out=$(mktemp)
  trap 'rm -f "$out"' EXIT
  # Prints "<frames timed> <instructions of the whole run>".
  counted() {
    local frames instr
    frames=$(QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$out" \
      "$build/bench/bench_entrance" "$1" "$2" 2 2>/dev/null | sed -n "s/^frames_$1=//p")
    instr=$(callgrind_annotate "$out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    echo "${frames:-0} ${instr:-0}"
  }
  for name in ranking home stakes withdraw; do
    read -r frames_once instr_once < <(counted "$name" 1)
    read -r frames_thrice instr_thrice < <(counted "$name" 3)
    added=$((frames_thrice - frames_once))
    if [ "$added" -gt 0 ] && [ "$instr_once" -gt 0 ] && [ "$instr_thrice" -gt 0 ]; then
      echo "entrance_instr_per_frame_$name=$(((instr_thrice - instr_once) / added))"
    fi
  done
fi
