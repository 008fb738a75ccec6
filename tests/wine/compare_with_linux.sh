#!/bin/sh
# Compares fltInfo's answers of the Windows DLL (under wine) with the Linux
# build's on the same files. Arguments: the Linux build dir, the .exe.
set -eu
linux=$1
exe=$2
corpus=$(dirname "$0")/../../../shared/corpus
files=$(ls "$linux"/samples/*)
if [ -d "$corpus" ]; then
  files="$files $(ls "$corpus"/bmpsuite/g/*.bmp "$corpus"/bmpsuite/q/*.bmp "$corpus"/icons/*.ico "$corpus"/icons/*.cur | head -80)"
fi
want=$(mktemp)
have=$(mktemp)
trap 'rm -f "$want" "$have"' EXIT
# shellcheck disable=SC2086
"$linux"/tests/info_dump $files >"$want"
# shellcheck disable=SC2086
wine "$exe" $files | tr -d '\r' >"$have"
if ! diff "$want" "$have"; then
  echo "the DLL answers differently from the Linux build" >&2
  exit 1
fi
echo "$(wc -l <"$want") answers agree"
