#!/usr/bin/env bash
# Times one look-up in a large catalogue in a fresh process: trntool get
# against python3's gettext loading the .mo that msgfmt makes of the same
# messages (GNUTranslations reads the whole file and builds its dictionary,
# as every program that uses it does), alternating, fresh processes each
# time; prints medians with the spread (lowest-highest) of processor and
# wall time and peak memory, the ratio gettext / trntool round by round, and
# trntool's peak memory beside the catalogue's size.
#   bench/trntool_get_vs_gettext.sh [BUILD_DIR] [RUNS]
# Sizes: TRNTOOL_GET_SIZES (default "100000 1000000"), PO files made by
# trntool_import_generate.py and imported with trntool import --add. Both
# answers are compared before the timings. Also timed: trntool languages.
# Targets at a million idents: get at least 2x faster than gettext's load in
# processor time, and peak memory at most 1.5x the catalogue file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
bench_arguments 7 "$@"
trntool="$build/tools/trntool/trntool"
bench_need "$trntool"
command -v msgfmt >/dev/null || { echo "cannot run: needs msgfmt (Debian package gettext)"; exit 77; }
require_time_command
export LANG="${TRNTOOL_BENCH_LANG:-en_US.UTF-8}" LC_ALL=

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
timing_dir=$work

lookup='import gettext, sys
with open(sys.argv[1], "rb") as f:
    t = gettext.GNUTranslations(f)
sys.stdout.write(t.pgettext(sys.argv[2], sys.argv[2]) + "\n")'

echo "trntool get against python3 gettext loading the .mo, $rounds rounds each, fresh processes, LANG=$LANG"
for size in ${TRNTOOL_GET_SIZES:-100000 1000000}; do
  python3 "$root/bench/trntool_import_generate.py" "$size" DE >"$work/de.po"
  "$trntool" import "$work/cat.trn" "$work/de.po" --lang DE --add >/dev/null
  msgfmt -o "$work/de.mo" "$work/de.po"
  # An ident from the middle of the file, as filed.
  ident=$(grep '^msgctxt' "$work/de.po" | sed -n "$((size / 2))p" | sed 's/^msgctxt "//; s/"$//')
  rm -f "$work/de.po"
  ours=$("$trntool" get "$work/cat.trn" "$ident" DE)
  theirs=$(python3 -c "$lookup" "$work/de.mo" "$ident")
  [[ $ours == "$theirs" ]] || { echo "$size: the answers differ for $ident: '$ours' / '$theirs'" >&2; exit 1; }
  trn_bytes=$(stat -c %s "$work/cat.trn") mo_bytes=$(stat -c %s "$work/de.mo")
  for name in get gettext languages; do rm -f "$work/$name".{wall,cpu,peak}; done
  measure get "$trntool" get "$work/cat.trn" "$ident" DE # warm-up, not counted
  rm -f "$work/get".{wall,cpu,peak}
  for ((i = 0; i < rounds; i++)); do
    if ((i % 2)); then
      measure gettext python3 -c "$lookup" "$work/de.mo" "$ident"
      measure get "$trntool" get "$work/cat.trn" "$ident" DE
    else
      measure get "$trntool" get "$work/cat.trn" "$ident" DE
      measure gettext python3 -c "$lookup" "$work/de.mo" "$ident"
    fi
    measure languages "$trntool" languages "$work/cat.trn"
  done
  ratios "$work/gettext.cpu" "$work/get.cpu" >"$work/ratio.cpu"
  ratios "$work/gettext.wall" "$work/get.wall" >"$work/ratio.wall"
  awk -v b="$trn_bytes" '{ printf "%.6f\n", $1 * 1024 / b }' "$work/get.peak" >"$work/get.memory"
  printf '%s idents (catalogue %.1f MB, .mo %.1f MB): get cpu %s s, wall %s s, peak %s MiB | gettext cpu %s s, wall %s s, peak %s MiB\n' \
    "$size" "$(echo "$trn_bytes / 1000000" | bc -l)" "$(echo "$mo_bytes / 1000000" | bc -l)" \
    "$(shown "$work/get.cpu" 1 2)" "$(shown "$work/get.wall" 1 3)" "$(shown "$work/get.peak" 0.0009765625 0)" \
    "$(shown "$work/gettext.cpu" 1 2)" "$(shown "$work/gettext.wall" 1 3)" "$(shown "$work/gettext.peak" 0.0009765625 0)"
  printf '%s idents: speed gettext/get cpu %s, wall %s (target >= 2); get peak / catalogue %s (target <= 1.5); languages cpu %s s, wall %s s\n' \
    "$size" "$(shown "$work/ratio.cpu" 1 2)" "$(shown "$work/ratio.wall" 1 2)" "$(shown "$work/get.memory" 1 2)" \
    "$(shown "$work/languages.cpu" 1 2)" "$(shown "$work/languages.wall" 1 3)"
  rm -f "$work/cat.trn" "$work/cat.trn.sources" "$work/de.mo"
done
