#!/bin/sh
# The DLL under wine saves the same bytes as the Linux build: an RLE8
# bitmap and a two-page icon, and answers edits whose reads fail as the
# Linux build does. Arguments: the Linux build dir, the .exe.
set -eu
sh "$(dirname "$0")/wine_or_skip.sh"  # exits 77 (skipped) when wine cannot run a program here
linux=$1
exe=$2
want=$(mktemp -d)
have=$(mktemp -d)
trap 'rm -rf "$want" "$have"' EXIT
"$linux"/tests/save_check "$want"
wine "$exe" "$have"
for f in rle8.bmp pages.ico edits.txt; do
  if ! cmp "$want/$f" "$have/$f"; then
    echo "the DLL saves $f differently from the Linux build" >&2
    exit 1
  fi
done
echo "rle8.bmp ($(wc -c <"$want/rle8.bmp") bytes), pages.ico ($(wc -c <"$want/pages.ico") bytes) and $(wc -l <"$want/edits.txt") edits with a failing read agree"
