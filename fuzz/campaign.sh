#!/bin/sh
# Runs every fuzz target of a libFuzzer build for MINUTES (decimals allowed)
# on JOBS cores, then prints each target's executions, exec/s and findings.
#   fuzz/campaign.sh BUILD_DIR MINUTES JOBS [SEED_DIR...]
# With JOBS >= targets all run at once, the spare cores spread over them
# (workers of one target share its corpus); with fewer the targets run in
# turns, the time split between the turns. Corpora grow in
# BUILD_DIR/fuzz-corpus/TARGET; findings (crash-*, leak-*, oom-*, timeout-*)
# stay in BUILD_DIR/fuzz-findings/TARGET, ready for tests/regressions/. A
# worker that finds something starts again until its time is up. Exits 1
# when this run found something or a target ran nothing.
set -eu
[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR MINUTES JOBS [SEED_DIR...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
minutes=$2
jobs=$3
shift 3
seeds=""
for d in "$@"; do [ -d "$d" ] && seeds="$seeds $(cd "$d" && pwd)"; done

targets=""
for f in "$build"/fuzz/fuzz_*; do [ -f "$f" ] && [ -x "$f" ] && targets="$targets ${f##*/}"; done
# shellcheck disable=SC2086  # the names split into arguments on purpose
set -- $targets
n=$#
[ "$n" -gt 0 ] || { echo "no fuzz_* targets in $build/fuzz" >&2; exit 2; }
secs=$(awk "BEGIN { printf \"%d\", $minutes * 60 }")
if [ "$jobs" -ge "$n" ]; then per_turn=$n; else per_turn=$jobs; fi
turns=$(((n + per_turn - 1) / per_turn))
turn_secs=$((secs / turns))
[ "$turn_secs" -ge 1 ] || turn_secs=1
logs="$build/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
touch "$logs/start"  # findings of earlier runs, still in their folders, are not counted

# One worker: target, worker number, seconds. Runs again after a finding.
worker() {
  end=$(($(date +%s) + $3))
  while left=$((end - $(date +%s))) && [ "$left" -gt 0 ]; do
    # -close_fd_mask=3: what a target prints itself (bmpf's messages) is
    # dropped; libFuzzer's and the sanitizers' reports still come through.
    # shellcheck disable=SC2086
    "$build/fuzz/$1" -max_total_time="$left" -print_final_stats=1 -close_fd_mask=3 \
      -artifact_prefix="$build/fuzz-findings/$1/" "$build/fuzz-corpus/$1" $seeds >>"$logs/$1.$2.log" 2>&1 || true
  done
}

i=0
for t in $targets; do
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-findings/$t"
  # Cores of this target: one, or in one turn its share of JOBS.
  k=1
  [ "$turns" -eq 1 ] && k=$((jobs / n + (i % n < jobs % n ? 1 : 0)))
  w=0
  while [ "$w" -lt "$k" ]; do
    worker "$t" "$w" "$turn_secs" &
    w=$((w + 1))
  done
  i=$((i + 1))
  [ $((i % per_turn)) -eq 0 ] && wait
done
wait

total=0
found=0
printf '%-14s %12s %10s %6s %9s\n' target executions exec/s cores findings
for t in $targets; do
  execs=$(cat "$logs/$t".*.log | awk '/^stat::number_of_executed_units:/ { s += $2 } END { print s + 0 }')
  cores=$(ls "$logs/$t".*.log | wc -l)
  finds=$(find "$build/fuzz-findings/$t" -type f -newer "$logs/start" \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
  printf '%-14s %12d %10d %6d %9d\n' "$t" "$execs" $((execs / turn_secs)) "$cores" "$finds"
  total=$((total + execs))
  found=$((found + finds))
  [ "$execs" -gt 0 ] || { echo "$t ran nothing: see $logs/$t.0.log" >&2; found=$((found + 1)); }
done
printf 'total executions: %d, findings: %d (logs in %s)\n' "$total" "$found" "$logs"
[ "$found" -eq 0 ]
