#!/bin/sh
# Installs what the builds and tests need on Debian 12 (run as root).
# Quick when everything is already there: apt runs only for missing packages.
set -eu

packages="cmake make pkg-config gcc-multilib g++-multilib g++-mingw-w64-i686 \
  wine wine32:i386 libgtest-dev:i386 libspng-dev:i386 libstb-dev:i386 zlib1g-dev:i386 libbenchmark-dev:i386 \
  libimagequant-dev:i386 python3-pil imagemagick icoutils valgrind clang libclang-rt-14-dev"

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
