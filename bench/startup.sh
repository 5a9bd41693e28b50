#!/usr/bin/env bash
# Start-up to the first frame (offscreen) and resident memory right after,
# over several launches of the real app, beside a hello-world Qt Widgets
# program of the same build (bench/baseline/hello_widgets.cpp) launched the
# same way, in turns, on one pinned core. Prints the medians and the ratio,
# the shared objects each has mapped by then and, with valgrind, the
# instructions each runs to get there.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib/common.sh
build="${TOVI_BUILD_DIR:?run through bench/run.sh}"
app="$build/app/tovi-ball-puzzle"
hello="$build/bench/hello_widgets"
runs="${STARTUP_RUNS:-15}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bench_pick_cpus
cpu="$BENCH_CLIENT_CPU"

# launch PROGRAM: prints "MS KB" for one launch with a fresh data directory.
launch() {
  rm -rf "$tmp/data"
  local start line
  start=$(date +%s%3N)
  line=$(XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen bench_pin "$cpu" "$1" --exit-after-first-frame 2>/dev/null |
    grep '^first_frame ' || true)
  if [ -z "$line" ]; then
    echo "$1 printed no first_frame line" >&2
    return 1
  fi
  echo "$(( $(sed -E 's/.*epoch_ms=([0-9]+).*/\1/' <<<"$line") - start )) $(sed -E 's/.*rss_kb=([0-9]+).*/\1/' <<<"$line")"
}

# One untimed launch each, so that both start from a warm file cache.
launch "$app" >/dev/null
launch "$hello" >/dev/null
times=(); rss=(); hello_times=(); hello_rss=()
for i in $(seq 1 "$runs"); do
  if [ $((i % 2)) -eq 1 ]; then
    read -r ms kb < <(launch "$app"); read -r hms hkb < <(launch "$hello")
  else
    read -r hms hkb < <(launch "$hello"); read -r ms kb < <(launch "$app")
  fi
  times+=("$ms"); rss+=("$kb"); hello_times+=("$hms"); hello_rss+=("$hkb")
done

ms=$(bench_median "${times[@]}")
kb=$(bench_median "${rss[@]}")
hms=$(bench_median "${hello_times[@]}")
hkb=$(bench_median "${hello_rss[@]}")
echo "runs=$runs cpu=${cpu:-any} startup_ms_all=${times[*]} hello_ms_all=${hello_times[*]}"
printf 'hello_startup_ms=%s hello_rss_mb=%s\n' "$hms" "$(awk -v k="$hkb" 'BEGIN {printf "%.1f", k/1024}')"
printf 'startup_ms=%s rss_mb=%s\n' "$ms" "$(awk -v k="$kb" 'BEGIN {printf "%.1f", k/1024}')"

# The shared objects the loader has mapped by the first frame.
objects() {
  rm -rf "$tmp/data"
  XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen LD_DEBUG=files "$1" --exit-after-first-frame 2>&1 >/dev/null |
    grep -c 'generating link map' || true
}
printf 'startup_objects=%s hello_objects=%s\n' "$(objects "$app")" "$(objects "$hello")"

# Instructions to the first frame (callgrind, when installed): steadier than
# the times on a busy machine. Both programs call first_frame_reached() once
# their first frame is up; the count stops there (the quitting and tearing
# down after it is no part of a start). The app's update check waits 1.2 s
# after the start, which under valgrind's slowdown comes before the first
# frame and never does in a real start, so it is left out of the count.
if command -v valgrind >/dev/null; then
  instructions() {
    rm -rf "$tmp/data" "$tmp"/callgrind.out*
    XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind \
      --toggle-collect='UpdateCheck::check*' --collect-atstart=yes --dump-before=first_frame_reached \
      --callgrind-out-file="$tmp/callgrind.out" "$1" --exit-after-first-frame >/dev/null 2>&1 || true
    if [ -f "$tmp/callgrind.out.1" ]; then
      bench_callgrind_total "$tmp/callgrind.out.1"
    else
      bench_callgrind_total "$tmp/callgrind.out"
    fi
  }
  ai=$(instructions "$app")
  hi=$(instructions "$hello")
  awk -v a="$ai" -v b="$hi" 'BEGIN { printf "startup_instr=%d hello_instr=%d instr_vs_hello=%.2f\n", a, b, a / b }'
fi
awk -v a="$ms" -v b="$hms" -v c="$kb" -v d="$hkb" \
  'BEGIN { printf "rss_vs_hello=%.2f startup_vs_hello=%.2f\n", c / d, a / b }'
