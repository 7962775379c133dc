#!/usr/bin/env bash
# What macfmt's additions to extraction cost, in the same run, fresh
# processes in turn (the plain extraction first in every other round):
# 1. macfmt -x --annotate and macfmt -x --pseudonymise, on one processor
#    (-j 1), over two kinds of generated text of 64 MiB and 1 GiB: bench's
#    ip neigh and arp -a lines (a 4 MiB block of 66,000 addresses repeated)
#    and the realistic syslog of macfmt_generate.py mix (200,000 devices up
#    to 1 GiB, 250,000 a GiB above, so that new addresses keep coming),
#    against macfmt -x (rewriting every address in place, the same pass over
#    the text): processor time, wall time and peak memory, and the speed of
#    each against -x taken round by round (the target: at least 0.5, and the
#    peak as flat as -x's). MACFMT_FEATURES_KINDS (default "neigh mix").
# 2. macfmt --vendor over all four registries in a fresh process (the index
#    kept from an earlier run), against grep -i over the four CSV files:
#    wall and processor milliseconds (the target: under 50 ms).
# Prints medians with their spread [min-max].
#   bench/macfmt_features.sh [BUILD_DIR] [ROUNDS]
# MACFMT_FEATURES_SIZES (MiB, default "64 1024") changes the sizes,
# MACFMT_FEATURES_REGISTRY (default /usr/share/ieee-data) the registry files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
bench_arguments 5 "$@"
macfmt="$build/tools/macfmt/macfmt"
bench_need "$macfmt"
require_time_command
registry="${MACFMT_FEATURES_REGISTRY:-/usr/share/ieee-data}"
for file in oui.csv mam.csv oui36.csv iab.csv; do
  [[ -s $registry/$file ]] || { echo "cannot run: no $registry/$file (Debian package ieee-data)" >&2; exit 77; }
done

work="$(mktemp -d "${MACFMT_BENCH_DIR:-${TMPDIR:-/tmp}}/macfmt-features.XXXXXX")"
timing_dir="$work"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" # the vendor index of this run, built once below
"$macfmt" --new-key "$work/key"
"$macfmt" --registry "$registry" --vendor vmware >/dev/null

echo "== macfmt -x --annotate and --pseudonymise against macfmt -x ($rounds rounds at 64 MiB, half as many at 1 GiB)"
for kind in ${MACFMT_FEATURES_KINDS:-neigh mix}; do
for size_mib in ${MACFMT_FEATURES_SIZES:-64 1024}; do
  log="$work/$kind-$size_mib"
  python3 "$here/macfmt_generate.py" "$kind" $((size_mib << 20)) >"$log"
  n=$rounds
  ((size_mib < 1024)) || n=$(((rounds + 1) / 2))
  rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.peak
  extract=("$macfmt" -x -j 1 -i "$log")
  annotate=("$macfmt" -x -j 1 --annotate --registry "$registry" -i "$log")
  pseudonymise=("$macfmt" -x -j 1 --pseudonymise "$work/key" -i "$log")
  "${annotate[@]}" >/dev/null # warm-up, not counted
  for ((i = 0; i < n; i++)); do
    if ((i % 2 == 0)); then
      measure extract "${extract[@]}"
      measure annotate "${annotate[@]}"
      measure pseudonymise "${pseudonymise[@]}"
    else
      measure pseudonymise "${pseudonymise[@]}"
      measure annotate "${annotate[@]}"
      measure extract "${extract[@]}"
    fi
  done
  printf '%s %s MiB, %d rounds: median [min-max]\n' "$kind" "$size_mib" "$n"
  for name in extract annotate pseudonymise; do
    printf '  %-13s cpu s %s, wall s %s, peak KiB %s, MiB/s (cpu) %s\n' "$name" "$(shown "$work/$name.cpu" 1 2)" \
      "$(shown "$work/$name.wall" 1 2)" "$(shown "$work/$name.peak" 1 0)" \
      "$(awk -v m="$size_mib" '{ printf "%.6f\n", m / ($1 > 0 ? $1 : 0.01) }' "$work/$name.cpu" >"$work/$name.rate";
         shown "$work/$name.rate" 1 0)"
  done
  for name in annotate pseudonymise; do
    ratios "$work/extract.cpu" "$work/$name.cpu" >"$work/$name.speed"
    printf '  speed %s / extract (cpu, per round): %s (target >= 0.5)\n' "$name" "$(shown "$work/$name.speed" 1 2)"
  done
  rm -f "$log"
done
done

echo
echo "== macfmt --vendor over MA-L, MA-M, MA-S and IAB in a fresh process vs grep -i over the four CSV files ($((rounds * 4)) rounds)"
rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.peak
files=("$registry/oui.csv" "$registry/mam.csv" "$registry/oui36.csv" "$registry/iab.csv")
for ((i = 0; i < rounds * 4; i++)); do
  measure vendor "$macfmt" --registry "$registry" --vendor "hewlett packard"
  measure grep grep -ih "hewlett packard" "${files[@]}"
done
printf '  macfmt --vendor  wall ms %s, cpu ms %s (target < 50 ms)\n' "$(shown "$work/vendor.wall" 1000 1)" \
  "$(shown "$work/vendor.cpu" 1000 0)"
printf '  grep -i          wall ms %s, cpu ms %s\n' "$(shown "$work/grep.wall" 1000 1)" "$(shown "$work/grep.cpu" 1000 0)"
ratios "$work/vendor.wall" "$work/grep.wall" >"$work/vendor.ratio"
printf '  ratio macfmt / grep (wall, per round): %s\n' "$(shown "$work/vendor.ratio" 1 2)"
