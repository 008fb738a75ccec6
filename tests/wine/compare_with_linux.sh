#!/bin/sh
# Runs a Linux program and its Windows build (under wine) on the same files
# and compares what they print line for line. Arguments: the Linux program,
# the .exe, then files or folders (a folder stands for every file in it).
set -eu
sh "$(dirname "$0")/wine_or_skip.sh"  # exits 77 (skipped) when wine cannot run a program here
linux=$1
exe=$2
shift 2
list=$(mktemp)
want=$(mktemp)
have=$(mktemp)
trap 'rm -f "$list" "$want" "$have"' EXIT
for arg in "$@"; do
  if [ -d "$arg" ]; then find "$arg" -type f | LC_ALL=C sort; else echo "$arg"; fi
done >"$list"
[ -s "$list" ] || { echo "no files to compare in $*" >&2; exit 1; }
# The file names carry no blanks (samples and corpus).
# shellcheck disable=SC2046
"$linux" $(cat "$list") >"$want"
# shellcheck disable=SC2046
wine "$exe" $(cat "$list") >"$have"
sed -i 's/\r$//' "$have"
if ! diff "$want" "$have" >&2; then
  echo "$(basename "$exe") under wine prints differently from $(basename "$linux") on Linux" >&2
  exit 1
fi
echo "$(wc -l <"$list") files, $(wc -l <"$want") lines agree"
