#!/bin/sh
# Builds everything and runs every test: the Linux i386 build, the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows DLLs under
# wine. Installs what it needs first (Debian 12, as root).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)
here=$(pwd)
export WINEDEBUG=-all
export WINEPREFIX="$here/build/wineprefix"  # wine's own state, kept inside the build

step() { printf '\n== %s\n' "$*"; }

step "Linux i386 build and tests"
cmake -S . -B build/linux -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake >/dev/null
cmake --build build/linux -j "$jobs"
(cd build/linux && ctest --output-on-failure -j "$jobs")

step "Sanitizer build (ASan + UBSan) and tests"
cmake -S . -B build/asan -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DBMPF_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest --output-on-failure -j "$jobs")

step "Windows 32-bit build, tests under wine"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DBMPF_LINUX_BUILD="$here/build/linux" >/dev/null
cmake --build build/win -j "$jobs"
(cd build/win && ctest --output-on-failure)

step "All tests passed"
