#!/usr/bin/env bash
# Start-up to the first frame (offscreen) and resident memory right after,
# over several launches of the real app; prints the median.
set -euo pipefail
app="${TOVI_BUILD_DIR:?run through bench/run.sh}/app/tovi-ball-puzzle"
runs="${STARTUP_RUNS:-15}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

times=()
rss=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%3N)
  line=$(XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen "$app" --exit-after-first-frame 2>/dev/null | grep '^first_frame ' || true)
  if [ -z "$line" ]; then echo "run $i: the app printed no first_frame line" >&2; exit 1; fi
  at=$(sed -E 's/.*epoch_ms=([0-9]+).*/\1/' <<<"$line")
  kb=$(sed -E 's/.*rss_kb=([0-9]+).*/\1/' <<<"$line")
  times+=($((at - start)))
  rss+=("$kb")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms=$(median "${times[@]}")
kb=$(median "${rss[@]}")
echo "runs=$runs startup_ms_all=${times[*]}"
printf 'startup_ms=%s rss_mb=%s\n' "$ms" "$(awk -v k="$kb" 'BEGIN {printf "%.1f", k/1024}')"
