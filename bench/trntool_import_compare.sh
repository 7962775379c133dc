#!/usr/bin/env bash
# Times trntool import against msgfmt compiling the same PO file to a .mo, in
# the same run, alternating, fresh processes each time; prints medians with
# the spread (lowest-highest) of processor time (user and system), wall time
# and peak memory, and the ratio trntool / msgfmt taken round by round.
#   bench/trntool_import_compare.sh [BUILD_DIR] [RUNS]
# For each size (TRNTOOL_BENCH_SIZES, default "10000 100000 1000000"), on PO
# files made by trntool_import_generate.py (shuffled messages, one ident in
# fifty beyond ASCII):
#   add      import --add into a catalogue that does not exist yet
#   again    the same file into the catalogue that made (nothing changes)
#   changed  a later round of translation, every text new, into a copy of it
# The collation is the one of TRNTOOL_BENCH_LANG (default en_US.UTF-8), which
# the catalogue orders its idents by. The target: each import of a million
# messages under 10 s of processor time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
bench_arguments 5 "$@"
trntool="$build/tools/trntool/trntool"
bench_need "$trntool"
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
command -v msgfmt >/dev/null || { echo "needs msgfmt (Debian package gettext)"; exit 77; }
export LANG="${TRNTOOL_BENCH_LANG:-en_US.UTF-8}" LC_ALL=

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
timing_dir=$work

# One round of CASE at SIZE: the catalogue prepared outside the timing,
# then trntool and msgfmt timed one after the other; "CPU_T WALL_T PEAK_T
# CPU_M WALL_M PEAK_M".
round() {
  local kase=$1 size=$2 po
  po=$work/de-$size.po
  case $kase in
    add) rm -f "$work/new.trn" "$work/new.trn.sources" ;;
    changed)
      cp "$work/made.trn" "$work/copy.trn"
      cp "$work/made.trn.sources" "$work/copy.trn.sources"
      po=$work/de2-$size.po
      ;;
  esac
  local catalogue=$work/made.trn options=(--lang DE) t_wall t_cpu t_peak m_wall m_cpu m_peak
  [[ $kase == add ]] && catalogue=$work/new.trn && options+=(--add)
  [[ $kase == changed ]] && catalogue=$work/copy.trn
  read -r t_wall t_cpu t_peak < <(wall_cpu_memory "$trntool" import "$catalogue" "$po" "${options[@]}")
  read -r m_wall m_cpu m_peak < <(wall_cpu_memory msgfmt -o "$work/out.mo" "$po")
  [[ -n ${t_cpu:-} && -n ${m_cpu:-} ]] || { echo "$kase at $size: a run failed" >&2; exit 1; }
  echo "$t_cpu $t_wall $t_peak $m_cpu $m_wall $m_peak"
}

echo "trntool import against msgfmt -o, $rounds rounds each, LANG=$LANG"
for size in ${TRNTOOL_BENCH_SIZES:-10000 100000 1000000}; do
  python3 "$root/bench/trntool_import_generate.py" "$size" DE >"$work/de-$size.po"
  python3 "$root/bench/trntool_import_generate.py" "$size" DE 1 >"$work/de2-$size.po"
  rm -f "$work/made.trn" "$work/made.trn.sources"
  "$trntool" import "$work/made.trn" "$work/de-$size.po" --lang DE --add >/dev/null
  po_kib=$(($(stat -c %s "$work/de-$size.po") / 1024))
  echo "== $size messages ($po_kib KiB of PO, catalogue $(($(stat -c %s "$work/made.trn") / 1024)) KiB)"
  for kase in add again changed; do
    round "$kase" "$size" >/dev/null # warm-up, not counted
    : >"$work/t.cpu"; : >"$work/t.wall"; : >"$work/t.peak"; : >"$work/m.cpu"; : >"$work/m.wall"; : >"$work/m.peak"
    for ((i = 0; i < rounds; i++)); do
      read -r tc tw tp mc mw mp < <(round "$kase" "$size")
      echo "$tc" >>"$work/t.cpu"; echo "$tw" >>"$work/t.wall"; echo "$tp" >>"$work/t.peak"
      # A run too short for the 10 ms clock counts as 10 ms.
      awk -v v="$mc" 'BEGIN { print (v < 0.01 ? 0.01 : v) }' >>"$work/m.cpu"
      echo "$mw" >>"$work/m.wall"; echo "$mp" >>"$work/m.peak"
    done
    awk '{ print ($1 < 0.01 ? 0.01 : $1) }' "$work/t.cpu" >"$work/t.cpu1"
    ratios "$work/t.cpu1" "$work/m.cpu" >"$work/ratio"
    read -r cpu_median _ _ < <(spread "$work/t.cpu")
    verdict=""
    if ((size >= 1000000)); then
      verdict=$(awk -v c="$cpu_median" 'BEGIN { print (c < 10 ? ", under 10 s: yes" : ", under 10 s: NO") }')
    fi
    mib=0.0009765625
    printf '%-8s %8s messages: trntool cpu %s s, wall %s s, peak %s MiB' \
      "$kase" "$size" "$(shown "$work/t.cpu" 1 2)" "$(shown "$work/t.wall" 1 2)" "$(shown "$work/t.peak" $mib 0)"
    printf ' | msgfmt cpu %s s, wall %s s, peak %s MiB | trntool/msgfmt cpu %s%s\n' \
      "$(shown "$work/m.cpu" 1 2)" "$(shown "$work/m.wall" 1 2)" "$(shown "$work/m.peak" $mib 0)" \
      "$(shown "$work/ratio" 1 2)" "$verdict"
  done
done
