#!/bin/bash
# The whole-tool benchmarks on two builds of bmpf in one run, script by
# script, the older build first, so that both meet the same machine load:
#   bench/two_builds.sh OLD_BMPF NEW_BMPF [SCRIPT...] [-- ARGS...]
# SCRIPT defaults to png_output streaming batches end_to_end (the scripts in
# bench/ of those names); ARGS follow the build's path on each script's
# command line (batches.sh 10000 100: a hundred bitmaps). Each script's own
# table is printed for each build, headed by the build's path; compare the
# rows of the two.
set -eu
shopt -s inherit_errexit
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
scripts=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  scripts+=("$1")
  shift
done
[ $# -gt 0 ] && shift
[ ${#scripts[@]} -gt 0 ] || scripts=(png_output streaming batches end_to_end)
here=$(dirname "$(realpath "$0")")

for script in "${scripts[@]}"; do
  for build in "$old" "$new"; do
    echo "=== $script: $build $*"
    "$here/$script.sh" "$build" "$@"
  done
done
