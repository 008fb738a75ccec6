#!/bin/sh
# The main job on the bundled samples: builds the module, the kernel
# stand-in and bmpf, writes the sample files, shows what each holds, converts
# them all to PNG, makes a favicon of several sizes from one logo and a
# cursor with a hot spot, runs a pipeline through standard input and output,
# builds an icon from PNGs and draws its pages on a sheet.
# It builds in build/demo/, without the tests, and everything it writes goes
# to build/demo/out/. Installs what it needs first, and only that.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh demo

cmake -S . -B build/demo -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DBMPF_TESTS=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"

bmpf=build/demo/bin/bmpf
samples=build/demo/samples
out=build/demo/out
rm -rf "$out"
mkdir -p "$out/png" "$out/pages"

run() {
  printf '\n$ bmpf %s\n' "$*"
  "$bmpf" "$@"
}

run info "$samples"/*
run convert "$samples"/* -o "$out/png"
# A favicon of four sizes from one logo (the 48 x 48 page of app.ico; a
# larger logo gives the larger sizes too, 256 stored as PNG).
run convert "$samples/app.ico" "$out/logo.png" --page 3
run icon "$out/favicon.ico" "$out/logo.png" --sizes 16,24,32,48
# A cursor whose hot spot is the arrow's tip, and what it holds.
run icon "$out/arrow.cur" "$out/png/pointer.png" --hotspot 3,5
run info "$out/arrow.cur"
# A pipeline: standard input to standard output, one page as PNG.
printf '\n$ cat %s | bmpf convert - - --page 2 --format png | bmpf info -\n' "$samples/app.ico"
cat "$samples/app.ico" | "$bmpf" convert - - --page 2 --format png | "$bmpf" info -
run extract "$samples/app.ico" "$out/pages"
run icon "$out/rebuilt.ico" "$out"/pages/*.png "$samples/pointer.cur" --depth 8,4,24,1
run sheet "$out/rebuilt.ico" "$out/rebuilt-sheet.png"
run convert "$samples/gradient-24.bmp" "$out/gradient-rle8.bmp" --format rle --depth 8
run info "$out/rebuilt.ico" "$out/gradient-rle8.bmp"
run delete-page "$out/rebuilt.ico" 4
run compact "$out/rebuilt.ico"
run info "$out/rebuilt.ico"
printf '\nEverything above is in %s\n' "$out"
