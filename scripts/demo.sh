#!/bin/sh
# The main job on the bundled samples: builds the module, the kernel
# stand-in and bmpf, writes the sample files, shows what each holds and
# converts each to PNG under build/linux/demo/. Installs what it needs first.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

cmake -S . -B build/linux -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake >/dev/null
cmake --build build/linux -j "$(nproc)"

bmpf=build/linux/tools/bmpf/bmpf
samples=build/linux/samples
out=build/linux/demo
mkdir -p "$out"

echo "== bmpf info $samples/*"
"$bmpf" info "$samples"/*
