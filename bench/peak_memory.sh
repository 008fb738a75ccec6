#!/bin/sh
# Peak resident memory of every command that reads a file, over the small
# hostile files (tests/tool/hostile_files.py) and tests/regressions/:
#   info, convert to .bmp / .png / .ico, extract, sheet, icon (at each
#   page's size)
# one line a run (file, bytes, command, exit status, peak KB), then the
# largest peak of the inputs under 4 KB, which the tool keeps under 64 MB,
# and of all. Measured by /usr/bin/time -v (GNU time).
#   bench/peak_memory.sh BMPF
set -eu
bmpf=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d "${TMPDIR:-/tmp}/bmpf-memory-XXXXXX")
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 "$here/../tests/tool/hostile_files.py" "$dir/in"
cp "$here/../tests/regressions/"* "$dir/in/"
mkdir "$dir/out"

printf '%-62s %7s %-8s %4s %9s\n' file bytes command exit peak_kb
for f in "$dir"/in/*; do
  bytes=$(stat -c %s "$f")
  for what in info bmp png ico extract sheet icon; do
    rm -rf "$dir/out/"*
    case $what in
      info) set -- info "$f" ;;
      bmp | png | ico) set -- convert "$f" "$dir/out/o.$what" ;;
      extract) set -- extract "$f" "$dir/out/pages" ;;
      sheet) set -- sheet "$f" "$dir/out/sheet.png" ;;
      icon) set -- icon "$dir/out/i.ico" "$f" ;;
    esac
    status=0
    /usr/bin/time -f %M -o "$dir/peak" "$bmpf" -q "$@" >/dev/null 2>&1 || status=$?
    printf '%-62s %7s %-8s %4s %9s\n' "$(basename "$f")" "$bytes" "$what" "$status" "$(tail -1 "$dir/peak")"
  done
done | tee "$dir/runs"
echo
awk 'NR > 1 && $2 < 4096 && $5 > small { small = $5; which = $1 " " $3 } END {
       printf "inputs under 4 KB: largest peak %.1f MB (%s)\n", small / 1024, which }' "$dir/runs"
awk 'NR > 1 && $5 > all { all = $5; which = $1 " " $3 } END {
       printf "all inputs: largest peak %.1f MB (%s)\n", all / 1024, which }' "$dir/runs"
