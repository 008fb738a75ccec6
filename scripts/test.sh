#!/bin/sh
# Builds everything and runs every test: the Linux i386 build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, the clang fuzz targets,
# and the Windows DLLs under wine. Installs what it needs first (Debian 12,
# as root). Each step lists the tests it skipped and why; the last line
# counts them. BMPF_CORPUS_DIR names another corpus folder (default
# ../shared/corpus).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
here=$(pwd)
export WINEDEBUG=-all
export WINEPREFIX="$here/build/wineprefix"  # wine's own state, kept inside the build
corpus=${BMPF_CORPUS_DIR:-$here/../shared/corpus}
skips=$(mktemp)
trap 'rm -f "$skips"' EXIT

step() { printf '\n== %s\n' "$*"; }

# Runs one build's tests, then lists what they skipped. Arguments: the build
# folder, then ctest's options.
run_tests() {
  build=$1
  shift
  (cd "$build" && ctest --output-on-failure --test-output-size-passed 1000000 --output-junit junit.xml "$@")
  listed=$(python3 scripts/skipped_tests.py "$build/junit.xml")
  if [ -n "$listed" ]; then
    printf 'Skipped in this step:\n%s\n' "$listed"
    printf '%s\n' "$listed" >>"$skips"
  else
    echo "Nothing skipped in this step."
  fi
}

step "Linux i386 build and tests"
cmake -S . -B build/linux -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DBMPF_TESTS=ON -DBMPF_CORPUS_DIR="$corpus" >/dev/null
cmake --build build/linux -j "$jobs"
run_tests build/linux -j "$jobs"

step "Sanitizer build (ASan + UBSan) and tests"
cmake -S . -B build/asan -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DBMPF_SANITIZE=ON -DBMPF_CORPUS_DIR="$corpus" >/dev/null
cmake --build build/asan -j "$jobs"
run_tests build/asan -j "$jobs"

step "clang libFuzzer build; each target fuzzes about 15 s"
# clang warns where gcc does not, so the fuzz build is kept building here.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DBMPF_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$jobs"
# Every fuzz_* target, seeded from the samples, the corpus, the hostile
# files and the regressions; 15 s each on a core of its own, in turns when the targets
# outnumber the cores, at most 100 s in all. Any finding fails the step.
targets=$(find build/fuzz/fuzz -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | wc -l)
seconds=$((15 * ((targets + jobs - 1) / jobs)))
[ "$seconds" -le 100 ] || seconds=100
if ! fuzz/campaign.sh build/fuzz "$(awk "BEGIN { print $seconds / 60 }")" "$jobs" build/linux/samples "$corpus" tests/regressions build/linux/hostile; then
  echo "fuzz findings are in build/fuzz/fuzz-findings/; the logs in build/fuzz/fuzz-logs/"
  exit 1
fi

step "Windows 32-bit build, tests under wine"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DBMPF_LINUX_BUILD="$here/build/linux" \
  -DBMPF_CORPUS_DIR="$corpus" >/dev/null
cmake --build build/win -j "$jobs"
run_tests build/win
# wineserver, which wine started, ends a few seconds after the last program:
# wait up to 30 s for it to end, else kill it.
timeout 30 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true

skipped=$(grep -c . "$skips" || true)
if [ "$skipped" -eq 0 ]; then
  step "All tests passed, none skipped"
else
  step "All tests passed; $skipped skipped (listed under their steps)"
fi
