#!/bin/sh
# Installs the build into a scratch prefix and checks what a host meets
# there: the module stripped, with its SONAME and its five exports, the
# kernel operations left to load time, no C++ runtime library needed and
# nothing but its operations exported by the stand-in; bmpf's manual page
# and bash completion; the README's CMake
# project, the example host through the CMake package and through
# pkg-config, built and run; and a 64-bit project told how to build for 32
# bits.
# Arguments: build dir, source dir, a file to load.
set -eu
build=$1
source=$2
file=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "$*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
module=$prefix/lib/libbmpfilter.so
[ -L "$module" ] || fail "no libbmpfilter.so link in the install"
readelf -d "$module" | grep -q 'Library soname: \[libbmpfilter.so.0\]' || fail "the module's SONAME is not libbmpfilter.so.0"
for lib in "$module" "$prefix/lib/libimgkernel.so" "$prefix/bin/bmpf"; do
  if readelf -S --wide "$lib" | grep -q -e '\.symtab' -e '\.debug_'; then fail "$lib is not stripped"; fi
done
# No run path, in the build tree or installed, holds an empty entry: the
# loader would look for libraries in whatever folder bmpf is run from.
for f in "$module" "$prefix/lib/libimgkernel.so" "$prefix/bin/bmpf" "$build/bin/bmpf" "$build"/lib/libbmpfilter.so \
  "$build"/lib/libimgkernel.so; do
  runpath=$(readelf -d "$f" | sed -n 's/.*Library r[a-z]*path: \[\(.*\)\]/\1/p')
  case ":$runpath:" in
    *::*) [ -z "$runpath" ] || fail "$f: run path '$runpath' has an empty entry (the current folder)" ;;
  esac
done
exports=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }' | sort | tr '\n' ' ')
[ "$exports" = "DllMain fltDeletePage fltInfo fltLoad fltSave " ] || fail "the installed module exports: $exports"
nm -D --undefined-only "$module" | grep -q ' KernelFileRead$' || fail "the installed module binds the kernel's operations itself"
# A host written in C loads no C++ runtime for the module or the stand-in.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
[ "$(needed "$module")" = "libc.so.6 libimgkernel.so " ] || fail "the installed module needs: $(needed "$module")"
case " $(needed "$prefix/lib/libimgkernel.so")" in
  *" libstdc++"* | *" libgcc_s"*) fail "the stand-in needs: $(needed "$prefix/lib/libimgkernel.so")" ;;
esac
others=$(nm -D --defined-only "$prefix/lib/libimgkernel.so" | awk '$3 !~ /^(Kernel|Host)/ { print $3 }')
[ -z "$others" ] || fail "the stand-in exports more than its operations: $others"

# The project of the README, as written, with the example host as app.c.
mkdir "$scratch/readme"
awk '/^## Using the library from a host/ { part = 1 } part && /^```cmake$/ { take = 1; next }
     take && /^```$/ { exit } take { print }' "$source/README.md" >"$scratch/readme/CMakeLists.txt"
[ -s "$scratch/readme/CMakeLists.txt" ] || fail "no CMake project in the README"
cp "$source/examples/checksum.c" "$scratch/readme/app.c"
cmake -S "$scratch/readme" -B "$scratch/readme/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/readme/build" >/dev/null
by_readme=$("$scratch/readme/build/app" "$file")

cmake -S "$source/examples" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/example" >/dev/null
by_cmake=$("$scratch/example/checksum" "$file")
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" gcc -o "$scratch/checksum-pc" "$source/examples/checksum.c" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs bmpfilter)
by_pkgconfig=$("$scratch/checksum-pc" "$file")
echo "$by_cmake"
[ "$by_cmake" = "$by_pkgconfig" ] || fail "pkg-config build differs: $by_pkgconfig"
[ "$by_cmake" = "$by_readme" ] || fail "the README's project differs: $by_readme"
"$build/bin/bmpf" info "$file" >/dev/null
"$prefix/bin/bmpf" info "$file" >/dev/null
# bmpf's manual page and bash completion are installed where man and
# bash-completion look for them.
[ -s "$prefix/share/man/man1/bmpf.1" ] || fail "no bmpf(1) in the install"
[ -s "$prefix/share/bash-completion/completions/bmpf" ] || fail "no bash completion for bmpf in the install"

# A plain 64-bit project learns what to set.
mkdir "$scratch/wide"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(wide C)\nfind_package(bmpfilter REQUIRED)\n' \
  >"$scratch/wide/CMakeLists.txt"
if cmake -S "$scratch/wide" -B "$scratch/wide/build" -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/wide.log" 2>&1; then
  fail "a 64-bit project found the 32-bit package"
fi
tr -s ' \n' ' ' <"$scratch/wide.log" | grep -q 'CMAKE_C_FLAGS_INIT.*-m32' \
  || fail "a 64-bit project is not told to build for 32 bits: $(cat "$scratch/wide.log")"
