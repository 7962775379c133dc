#!/usr/bin/env bash
# Installs the build into a folder of its own and builds programs outside the
# project against that tree alone, once through the CMake packages and once
# through pkg-config. The support library's program must load a catalogue and
# export it as CSV; the MAC library's read, write, describe, find and look up
# addresses, its core without Qt.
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

mac_headers="$prefix/include/tarnwick-mac"
[[ -f $mac_headers/MacWriting.h && -f $mac_headers/VendorRegistry.h ]] || fail "MAC headers missing under $mac_headers"
private=$(cd "$mac_headers" && find . -name '*_p.h')
[[ -z $private ]] || fail "private MAC headers installed: $private"
echo "ok: MAC headers installed, private ones not"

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

# The MAC programs' registry: an authority's 24-bit block with a 36-bit block
# inside it, a vendor's block; no MA-M or IAB file.
mkdir -p "$work/ieee"
printf 'Registry,Assignment,Organization Name,Organization Address\r\nMA-L,001A2B,Fernwald Instruments,x\r\nMA-L,70B3D5,IEEE Registration Authority,x\r\n' \
  >"$work/ieee/oui.csv"
printf 'Registry,Assignment,Organization Name,Organization Address\r\nMA-S,70B3D5F2F,Marlin Telemetry s.r.o.,x\r\n' \
  >"$work/ieee/oui36.csv"
touch -d '2026-11-30 12:00 UTC' "$work/ieee/oui.csv"
touch -d '2026-12-01 12:00 UTC' "$work/ieee/oui36.csv"
cat >"$work/mac-core.expected" <<'END'
window 0 00-1A-2B-3C-4D-5E
window 1 00-1a-2b-3c-4d-5e
window 2 00:1A:2B:3C:4D:5E
window 3 00:1a:2b:3c:4d:5e
window 4 001a2b3c4d5e
dash 00-1a-2b-3c-4d-5e
DASH 00-1A-2B-3C-4D-5E
colon 00:1a:2b:3c:4d:5e
COLON 00:1A:2B:3C:4D:5E
bare 001a2b3c4d5e
BARE 001A2B3C4D5E
cisco 001a.2b3c.4d5e
eui64 00:1a:2b:ff:fe:3c:4d:5e
modified-eui64 021a:2bff:fe3c:4d5e
link-local fe80::21a:2bff:fe3c:4d5e
kind multicast, universally administered, LLDP
eui64 00:1a:2b:ff:fe:3c:4d:5e
set7bit 02:42:ac:ff:fe:11:00:02
values 1a2b3c4d5e 2 1 00:1a:2b:00:00:00 00:1a:2b:3c:40:00-00:1a:2b:3c:4f:ff
found 17+17 00:1a:2b:3c:4d:5e
found 39+17 ff:ff:ff:ff:ff:ff
found 87+14 0c:29:0c:47:d5:aa
pseudonymised lladdr de:1e:fa:53:85:50 at DE-1E-FA-53-85-50
hint five groups; an address has six
vendor 01:1a:2b:00:00:01 Fernwald Instruments 001A2B
vendor 02:1a:2b:00:00:01 none
END
cat >"$work/mac.expected" <<END
window 00:1A:2B:3C:4D:5E
vendor 00:1a:2b:3c:4d:5e Fernwald Instruments MA-L 001A2B
vendor 70:b3:d5:f2:f0:11 Marlin Telemetry s.r.o. MA-S 70B3D5F2F
blocks 3, data of 2026-12-01
search Marlin Telemetry s.r.o. 70B3D5F2F
problem $work/ieee/mam.csv: missing; no MA-M vendors
problem $work/ieee/iab.csv: missing; no IAB vendors
END

run_mac_outside() { # DIR HOW
  "$1/mac-core-outside" "$work/ieee/oui.csv" >"$work/mac-core-$2.out" || fail "$2: mac-core-outside failed"
  diff "$work/mac-core.expected" "$work/mac-core-$2.out" >&2 || fail "$2: mac-core-outside printed otherwise"
  # The core needs no Qt, not even through a library it loads.
  if ldd "$1/mac-core-outside" | grep -i 'libQt'; then fail "$2: mac-core-outside loads Qt"; fi
  mkdir -p "$work/mac-$2-cache"
  "$1/mac-outside" "$work/ieee" "$work/mac-$2-cache" >"$work/mac-$2.out" || fail "$2: mac-outside failed"
  diff "$work/mac.expected" "$work/mac-$2.out" >&2 || fail "$2: mac-outside printed otherwise"
  echo "ok: $2: the MAC library read, wrote, described, found and looked up addresses"
}

"$cmake" -S "$here" -B "$work/cmake-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log" >&2; exit 1; }
"$cmake" --build "$work/cmake-build" >>"$work/cmake-build.log" 2>&1 || { cat "$work/cmake-build.log" >&2; exit 1; }
run_outside "$work/cmake-build/outside" cmake
run_mac_outside "$work/cmake-build" cmake

# pkg-config (the .pc file finds its prefix from where it lies); every
# installed header is compiled too, which fails when one needs a private one.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
(cd "$headers" && find . -name '*.h' | sort | sed 's|^\./|#include <tarnwick-support/|; s|$|>|') >"$work/all_headers.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wl,-rpath,"$prefix/lib" -o "$work/outside-pc" "$here/main.cpp" "$work/all_headers.cpp" \
  $(pkg-config --cflags --libs tarnwick-support) || fail "pkg-config build"
run_outside "$work/outside-pc" pkg-config

# The MAC library: the core with its own module alone, and every core header
# compiled without Qt; the Qt layer with its module and every header.
mkdir -p "$work/pc-build"
: >"$work/mac_core_headers.cpp"
: >"$work/mac_headers.cpp"
for header in "$mac_headers"/*.h; do
  name=${header##*/}
  echo "#include <tarnwick-mac/$name>" >>"$work/mac_headers.cpp"
  [[ $name == MacWindowNotation.h || $name == VendorRegistry* || $name == VendorSearch.h ]] || echo "#include <tarnwick-mac/$name>" >>"$work/mac_core_headers.cpp"
done
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/pc-build/mac-core-outside" \
  "$here/mac_core_outside.cpp" "$work/mac_core_headers.cpp" $(pkg-config --cflags --libs tarnwick-mac-core) \
  || fail "pkg-config build of the MAC core"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/pc-build/mac-outside" \
  "$here/mac_outside.cpp" "$work/mac_headers.cpp" $(pkg-config --cflags --libs tarnwick-mac) \
  || fail "pkg-config build of the MAC library"
run_mac_outside "$work/pc-build" pkg-config

# A shared object (a plugin, a language's module) with the MAC library inside
# it: in a static install the archives themselves are linked in, which needs
# them to be position-independent code; nothing may be left undefined.
# Loaded by Debian's python3 through ctypes, as a module of its own would be.
for plugin in core qt; do
  case $plugin in
    core) flags=(); module=tarnwick-mac-core; inside='mac::WriteMacFormat' ;;
    qt) flags=(-DMAC_PLUGIN_QT); module=tarnwick-mac; inside='mac::FormatMacAddress' ;;
  esac
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -shared -fPIC -fvisibility=hidden -Wall -Wextra -Wl,--no-undefined -Wl,-rpath,"$prefix/lib" \
    "${flags[@]}" -o "$work/mac-plugin-$plugin.so" "$here/mac_plugin.cpp" $(pkg-config --cflags --libs $module) \
    || fail "the MAC library ($module) cannot be linked into a shared object"
  if [[ -f $prefix/lib/lib$module.a && ! -e $prefix/lib/lib$module.so ]]; then
    symbols=$(nm -C --defined-only "$work/mac-plugin-$plugin.so")
    [[ $symbols == *" T $inside("* ]] || fail "the shared object does not hold the static $module"
  fi
  answer=$(/usr/bin/python3 -c '
import ctypes, sys
plugin = ctypes.CDLL(sys.argv[1])
out = ctypes.create_string_buffer(32)
name = "mac_plugin_window" if sys.argv[2] == "qt" else "mac_plugin_cisco"
print(out.value.decode() if getattr(plugin, name)(b"00:1a:2b:3c:4d:5e", out) else "no address")' \
    "$work/mac-plugin-$plugin.so" "$plugin") || fail "the $plugin shared object does not load"
  case $plugin in
    core) [[ $answer == 001a.2b3c.4d5e ]] || fail "the core shared object answered '$answer'" ;;
    qt) [[ $answer == 00-1A-2B-3C-4D-5E ]] || fail "the Qt layer's shared object answered '$answer'" ;;
  esac
done
echo "ok: the MAC library linked into shared objects and used from them"

# The Python module, where the build made one: installed into the prefix's
# Python path with its stubs, and working from there alone.
python_package=$(find "$prefix/lib" -path '*/python3*/tarnwick_mac' -type d -print -quit)
if [[ -n $python_package ]]; then
  for file in __init__.py __init__.pyi py.typed; do
    [[ -f $python_package/$file ]] || fail "the Python package lacks $file"
  done
  answer=$(cd "$work" && PYTHONPATH="${python_package%/*}" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, tarnwick_mac
assert tarnwick_mac.__file__.startswith(sys.argv[1]), tarnwick_mac.__file__
tarnwick_mac.use_registry(sys.argv[2])
address = tarnwick_mac.parse("001a.2b3c.4d5e")
print(address.format("DASH"), address.vendor, [str(m.address) for m in tarnwick_mac.find("at 0:1a:2b:3c:4d:5e")])' \
    "$python_package" "$work/ieee") || fail "the installed Python module does not work"
  [[ $answer == "00-1A-2B-3C-4D-5E Fernwald Instruments ['00:1a:2b:3c:4d:5e']" ]] \
    || fail "the installed Python module answered '$answer'"
  echo "ok: the Python module installed into ${python_package#"$prefix"/} and used from there"
fi

# The guide's examples, one C++ file made of its C++ blocks, compile and link.
sed -n '/^```cpp$/,/^```$/{/^```/d;p}' "$here/../../docs/library.md" >"$work/guide.cpp"
echo 'int main(int argc, char *argv[]) { return argc > 1 ? runWithLibrary(argc, argv) : 0; }' >>"$work/guide.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/guide" "$work/guide.cpp" $(pkg-config --cflags --libs tarnwick-support) \
  || fail "the examples of docs/library.md do not build"
echo "ok: the examples of docs/library.md build"

# The MAC guide's examples: those before its Qt layer with the core alone,
# all of them with the Qt layer.
# shellcheck disable=SC2016
guide_blocks() { sed -n '/^```cpp$/,/^```$/{/^```/d;p}'; }
sed '/^## The Qt layer/q' "$here/../../docs/mac-library.md" | guide_blocks >"$work/mac-guide-core.cpp"
guide_blocks <"$here/../../docs/mac-library.md" >"$work/mac-guide.cpp"
for guide in mac-guide-core mac-guide; do
  echo 'int main() { return 0; }' >>"$work/$guide.cpp"
done
# shellcheck disable=SC2046
"$cxx" -std=c++20 -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/mac-guide-core" "$work/mac-guide-core.cpp" \
  $(pkg-config --cflags --libs tarnwick-mac-core) || fail "the core examples of docs/mac-library.md do not build"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC -Wall -Wextra -Wl,-rpath,"$prefix/lib" -o "$work/mac-guide" "$work/mac-guide.cpp" \
  $(pkg-config --cflags --libs tarnwick-mac) || fail "the examples of docs/mac-library.md do not build"
echo "ok: the examples of docs/mac-library.md build, the core's without Qt"
