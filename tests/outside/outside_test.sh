#!/usr/bin/env bash
# Installs the build into a folder of its own and builds a program outside the
# project against that tree alone, once through the CMake package and once
# through pkg-config. Each must load a catalogue and export it as CSV.
#   outside_test.sh BUILD_DIR CMAKE CXX
set -euo pipefail
build=$1
cmake=$2
cxx=$3
here="$(cd "$(dirname "$0")" && pwd)"
work="$build/outside-test"
prefix="$work/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }

headers="$prefix/include/tarnwick-support"
[[ -f $headers/TranslationFiles.h && -f $headers/rtl/Exception.h ]] || fail "public headers missing under $headers"
private=$(cd "$headers" && find . -path './platform*' -o -name '*_p.h' -o -name 'VersionResource*.h')
[[ -z $private ]] || fail "private headers installed: $private"
echo "ok: public headers installed, private ones not"

# The catalogue: entry records of UTF-16LE texts with 32-bit little-endian
# sizes (a slot: language code, text size, text, two filler bytes).
escaped() { od -An -v -tx1 | tr -d ' \n' | sed 's/\(..\)/\\x\1/g'; }
u32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/'; }
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | escaped; }
bytes() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | wc -c; }
entry() { # IDENT [LANG TEXT]...
  local ident=$1 slots="" size
  shift
  size=$((8 + $(bytes "$ident")))
  while (($#)); do
    size=$((size + 8 + $(bytes "$2")))
    slots+="$(printf '%s' "$1" | escaped)$(u32 "$(bytes "$2")")$(utf16 "$2")\\x00\\x00"
    shift 2
  done
  printf '%b' "$(u32 "$(bytes "$ident")")$(utf16 "$ident")$(u32 "$size")$slots"
}
{
  entry Greeting EN Hello DE "Grüß Gott"
  entry Farewell DE Tschüs FR Salut
  entry Untranslated
} >"$work/app.trn"

# Expected export: header and rows in the ANSI code page (Windows-1252), CR LF.
printf 'ident,language,text\r\n"Farewell","DE","Tsch\xfcs"\r\n"Greeting","DE","Gr\xfc\xdf Gott"\r\n"Greeting","EN","Hello"\r\n' \
  >"$work/expected.csv"

run_outside() { # PROGRAM HOW
  local out="$work/$2"
  mkdir -p "$out"
  cp "$work/app.trn" "$out/app.trn"
  "$1" "$out/app.trn" "$out/texts.sqlite" "$out/texts.csv" || fail "$2: the program failed"
  cmp "$work/expected.csv" "$out/texts.csv" || { od -c "$out/texts.csv" >&2; fail "$2: unexpected CSV"; }
  [[ $(sqlite3 "$out/texts.sqlite" 'SELECT count(*) FROM texts') == 3 ]] || fail "$2: database rows"
  echo "ok: $2: catalogue loaded and exported as CSV"
}

"$cmake" -S "$here" -B "$work/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log" >&2; exit 1; }
"$cmake" --build "$work/cmake-build" >>"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log" >&2; exit 1; }
run_outside "$work/cmake-build/outside" cmake

# pkg-config (the .pc file finds its prefix from where it lies); every
# installed header is compiled too, which fails when one needs a private one.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
(cd "$headers" && find . -name '*.h' | sort | sed 's|^\./|#include <tarnwick-support/|; s|$|>|') >"$work/all_headers.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wl,-rpath,"$prefix/lib" -o "$work/outside-pc" "$here/main.cpp" "$work/all_headers.cpp" \
  $(pkg-config --cflags --libs tarnwick-support) || fail "pkg-config build"
run_outside "$work/outside-pc" pkg-config

# The guide's examples, one C++ file made of its C++ blocks, compile and link.
sed -n '/^```cpp$/,/^```$/{/^```/d;p}' "$here/../../docs/library.md" >"$work/guide.cpp"
echo 'int main(int argc, char *argv[]) { return argc > 1 ? runWithLibrary(argc, argv) : 0; }' >>"$work/guide.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/guide" "$work/guide.cpp" $(pkg-config --cflags --libs tarnwick-support) \
  || fail "the examples of docs/library.md do not build"
echo "ok: the examples of docs/library.md build"
