# Helpers the benchmarks source: ports, cores, figures.

# A random port for a server of our own, outside the range the system hands
# out to outgoing connections (ip_local_port_range), so that no client
# socket of another program can hold it. Binding can still fail: callers
# retry with another port.
bench_port() {
  local lo=32768 hi=60999
  if [ -r /proc/sys/net/ipv4/ip_local_port_range ]; then
    read -r lo hi </proc/sys/net/ipv4/ip_local_port_range
  fi
  local below=$((lo - 10000)) above=$((65535 - hi))
  [ "$below" -lt 0 ] && below=0
  [ "$above" -lt 0 ] && above=0
  if [ $((below + above)) -eq 0 ]; then
    echo $((1024 + RANDOM % 8976))
    return
  fi
  local pick=$(( (RANDOM * 32768 + RANDOM) % (below + above) ))
  if [ "$pick" -lt "$below" ]; then
    echo $((10000 + pick))
  else
    echo $((hi + 1 + pick - below))
  fi
}

# The cores this shell may run on, one per line.
bench_allowed_cpus() {
  local list
  list=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //') || true
  [ -n "$list" ] || list="0-$(($(nproc) - 1))"
  local part
  for part in ${list//,/ }; do
    if [[ $part == *-* ]]; then
      seq "${part%-*}" "${part#*-}"
    else
      echo "$part"
    fi
  done
}

# Sets BENCH_SERVER_CPU and BENCH_CLIENT_CPU to two different cores (the
# last two allowed, unless set already); both stay empty on one core, and
# `bench_pin` then runs the command unpinned.
bench_pick_cpus() {
  local cpus
  mapfile -t cpus < <(bench_allowed_cpus)
  if [ "${#cpus[@]}" -ge 2 ]; then
    BENCH_SERVER_CPU="${BENCH_SERVER_CPU:-${cpus[-1]}}"
    BENCH_CLIENT_CPU="${BENCH_CLIENT_CPU:-${cpus[-2]}}"
  else
    BENCH_SERVER_CPU="${BENCH_SERVER_CPU:-}"
    BENCH_CLIENT_CPU="${BENCH_CLIENT_CPU:-}"
  fi
}

# bench_pin CPU COMMAND...: runs COMMAND on that core (or anywhere if CPU is empty).
bench_pin() {
  local cpu=$1
  shift
  if [ -n "$cpu" ] && command -v taskset >/dev/null; then
    taskset -c "$cpu" "$@"
  else
    "$@"
  fi
}

# The median of the numbers given.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else printf "%.4g\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# "min-max" of the numbers given.
bench_spread() {
  printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'
}

# Total instructions of a callgrind output file.
bench_callgrind_total() {
  sed -n -e 's/^summary: *\([0-9]*\).*/\1/p' -e 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -1
}
