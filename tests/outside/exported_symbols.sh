#!/usr/bin/env bash
# Compares the symbols that the shared support library exports (defined
# dynamic symbols, demangled, sorted) with the recorded list beside this
# script, and lists what differs: "-" recorded but no longer exported, "+"
# exported but not recorded. With --update, records the library's list instead.
#   exported_symbols.sh BUILD_DIR [--update]
set -euo pipefail
build=$1
here="$(cd "$(dirname "$0")" && pwd)"
recorded="$here/exported-symbols.txt"
lib=$(find "$build" -name 'libtarnwick-support.so.*.*' -type f -print -quit)
[[ -n $lib ]] || { echo "FAIL: no shared support library under $build" >&2; exit 1; }

# "address type name@@version"; the version node (type A) is no symbol of
# the code, and the version tag is left off so that only names are compared.
exported() {
  nm -D --defined-only -C "$lib" | awk '$2 != "A" { $1 = ""; $2 = ""; sub(/^  /, ""); sub(/@@?[A-Za-z0-9_.]*$/, ""); print }' |
    LC_ALL=C sort -u
}

if [[ ${2:-} == --update ]]; then
  exported >"$recorded"
  echo "recorded $(wc -l <"$recorded") exported symbols of $lib"
  exit 0
fi
if ! differences=$(diff <(cat "$recorded") <(exported)); then
  echo "FAIL: the exports of $lib differ from tests/outside/exported-symbols.txt:" >&2
  grep -E '^[<>]' <<<"$differences" | sed 's/^</-/; s/^>/+/' >&2
  exit 1
fi
echo "ok: $(wc -l <"$recorded") exported symbols, as recorded"
