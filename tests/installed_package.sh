#!/bin/sh
# Installs the build into a scratch prefix, builds the example host against
# the installed CMake package and the pkg-config file, and runs both.
# Arguments: build dir, source dir, a file to load.
set -eu
build=$1
source=$2
file=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/example" >/dev/null
by_cmake=$("$scratch/example/checksum" "$file")
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" gcc -o "$scratch/checksum-pc" "$source/examples/checksum.c" \
  $(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs bmpfilter)
by_pkgconfig=$("$scratch/checksum-pc" "$file")
echo "$by_cmake"
[ "$by_cmake" = "$by_pkgconfig" ] || { echo "pkg-config build differs: $by_pkgconfig" >&2; exit 1; }
"$build/tools/bmpf/bmpf" info "$file" >/dev/null
"$scratch/prefix/bin/bmpf" info "$file" >/dev/null
