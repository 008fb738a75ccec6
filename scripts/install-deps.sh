#!/bin/sh
# Installs what the builds need on Debian 12 (run as root). "demo": what
# scripts/demo.sh needs (compilers, cmake, libspng, stb, zlib, libimagequant,
# CLI11, libXcursor, librsvg); "all" (the default): that and what the tests need
# (GoogleTest, Google Benchmark, mingw-w64 and wine, valgrind, clang, the peer decoders (Pillow,
# ImageMagick, icoutils, gdk-pixbuf through its Python bindings), GNU
# parallel, Slurm and munge for the batch tests, chromium for drawing icons
# in a browser, strace for counting the reads of a file of many pages,
# xcursorgen for X11 cursors).
# Quick when everything is already there: apt runs only for missing packages.
set -eu

demo="cmake make pkg-config gcc-multilib g++-multilib \
  libspng-dev:i386 libstb-dev:i386 zlib1g-dev:i386 libimagequant-dev:i386 libcli11-dev libxcursor-dev:i386 \
  librsvg2-dev:i386"
tests="g++-mingw-w64-i686 wine wine32:i386 libgtest-dev:i386 libbenchmark-dev:i386 \
  python3-pil imagemagick icoutils python3-gi gir1.2-gdkpixbuf-2.0 valgrind clang libclang-rt-14-dev parallel \
  slurm-wlm munge chromium strace x11-apps"

case "${1:-all}" in
  demo) packages=$demo ;;
  all) packages="$demo $tests" ;;
  *) echo "usage: $0 [demo|all]" >&2; exit 2 ;;
esac

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  updated=no
else
  updated=yes
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  if [ "$updated" = no ] || [ ! -e /var/lib/apt/lists/lock ] || [ -z "$(ls /var/lib/apt/lists/*i386* 2>/dev/null)" ]; then
    apt-get update -q
  fi
  apt-get install -y -q --no-install-recommends $missing
fi
