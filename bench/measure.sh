# What the benchmark scripts measure with, sourced by them.

# micros CMD...: wall-clock microseconds of one run.
micros() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# The median of numbers given one a line or space-separated.
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# peak_kib CMD...: the peak resident memory of one run, in KiB.
peak_kib() { { /usr/bin/time -f %M "$@" >/dev/null; } 2>&1 | tail -1; }
