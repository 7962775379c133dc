#!/usr/bin/env bash
# Compares the symbols that each shared library exports (defined dynamic
# symbols, demangled, sorted) with its recorded list beside this script, and
# lists what differs: "-" recorded but no longer exported, "+" exported but
# not recorded. With --update, records the libraries' lists instead.
#   exported_symbols.sh BUILD_DIR [--update]
set -euo pipefail
build=$1
here="$(cd "$(dirname "$0")" && pwd)"

# "address type name@@version"; a version node (type A) is no symbol of the
# code, and the version tag is left off so that only names are compared.
exported() { # LIBRARY
  nm -D --defined-only -C "$1" | awk '$2 != "A" { $1 = ""; $2 = ""; sub(/^  /, ""); sub(/@@?[A-Za-z0-9_.]*$/, ""); print }' |
    LC_ALL=C sort -u
}

status=0
# Each library with its record: the support library, the MAC core, the MAC
# library's Qt layer.
for pair in tarnwick-support:exported-symbols.txt tarnwick-mac-core:exported-symbols-mac-core.txt \
  tarnwick-mac:exported-symbols-mac.txt; do
  name=${pair%%:*}
  recorded="$here/${pair#*:}"
  lib=$(find "$build" -name "lib$name.so.*.*" -type f -print -quit)
  [[ -n $lib ]] || { echo "FAIL: no shared library lib$name under $build" >&2; exit 1; }
  if [[ ${2:-} == --update ]]; then
    exported "$lib" >"$recorded"
    echo "recorded $(wc -l <"$recorded") exported symbols of $lib"
  elif ! differences=$(diff "$recorded" <(exported "$lib")); then
    echo "FAIL: the exports of $lib differ from tests/outside/${pair#*:}:" >&2
    grep -E '^[<>]' <<<"$differences" | sed 's/^</-/; s/^>/+/' >&2
    status=1
  else
    echo "ok: $lib: $(wc -l <"$recorded") exported symbols, as recorded"
  fi
done
exit $status
