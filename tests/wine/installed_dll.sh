#!/bin/sh
# Installs the Windows build into a scratch prefix and checks the DLLs
# there: stripped of debug sections, and the module's export table whole
# (export_table_check run beside the installed DLLs).
# Arguments: build dir, the toolchain's objdump, export_table_check.exe.
set -eu
sh "$(dirname "$0")/wine_or_skip.sh"  # exits 77 (skipped) when wine cannot run a program here
build=$1
objdump=$2
check=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch" >/dev/null
for dll in bmpfilter.dll imgkernel.dll; do
  [ -f "$scratch/bin/$dll" ] || { echo "no $dll installed" >&2; exit 1; }
  if "$objdump" -h "$scratch/bin/$dll" | grep -q '\.debug_'; then
    echo "the installed $dll is not stripped" >&2
    exit 1
  fi
done
cp "$check" "$scratch/bin/"
wine "$scratch/bin/$(basename "$check")"
echo "bmpfilter.dll ($(wc -c <"$scratch/bin/bmpfilter.dll") bytes) and imgkernel.dll installed stripped, exports whole"
