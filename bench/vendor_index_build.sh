#!/usr/bin/env bash
# What building the vendor index costs when the registry is as large as the
# program takes: four generated registry files of up to 64 MiB each (rows in
# random order), `macfmt --registry DIR --info ADDRESS` in a fresh process
# with an empty cache folder, so that the one lookup builds the index, against
# GNU sort ordering the same rows by assignment with a 64 MiB buffer (an
# external sort of the same bytes), in turn, the peer first in every other
# round. Prints wall and processor seconds and peak memory, medians with
# their spread [min-max], the build's memory above a process that answers
# from the index already built, and the time ratio taken round by round.
#   bench/vendor_index_build.sh [BUILD_DIR] [ROUNDS]
# VENDOR_INDEX_MIB (default just under 64) sets the size of each file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
bench_arguments 5 "$@"
macfmt="$build/tools/macfmt/macfmt"
bench_need "$macfmt"
require_time_command

work="$(mktemp -d)"
timing_dir="$work"
trap 'rm -rf "$work"' EXIT
mib="${VENDOR_INDEX_MIB:-63.99}"
python3 "$here/vendor_registry_generate.py" "$work/ieee" "$mib"
files=("$work"/ieee/{oui,mam,oui36,iab}.csv)

info=(env XDG_CACHE_HOME="$work/cache" "$macfmt" --registry "$work/ieee" --info 00:0c:29:0c:47:d5)
peer=(env LC_ALL=C sort -S 64M -T "$work" -t, -k2,2 "${files[@]}")

for ((round = 0; round < rounds; round++)); do
  if ((round % 2)); then
    rm -rf "$work/cache"
    measure build "${info[@]}"
    measure sort "${peer[@]}"
  else
    measure sort "${peer[@]}"
    rm -rf "$work/cache"
    measure build "${info[@]}"
  fi
  measure reuse "${info[@]}"
done

total=$(du -cb "${files[@]}" | tail -n 1 | cut -f 1)
index=$(du -b "$work"/cache/macformatter/*.idx | cut -f 1)
ratios "$work/build.wall" "$work/sort.wall" >"$work/ratio.wall"
awk 'NR == FNR { r[FNR] = $1; next } { printf "%d\n", $1 - r[FNR] }' "$work/reuse.peak" "$work/build.peak" >"$work/above"
echo "== index build from four registry files, $((total >> 20)) MiB in all (index $((index >> 20)) MiB), $rounds rounds"
echo "macfmt --info, building the index: wall $(shown "$work/build.wall") s, cpu $(shown "$work/build.cpu" 1 2) s, peak $(shown "$work/build.peak" 0.0009765625 1) MiB"
echo "sort -S 64M of the same rows (peer): wall $(shown "$work/sort.wall") s, cpu $(shown "$work/sort.cpu" 1 2) s, peak $(shown "$work/sort.peak" 0.0009765625 1) MiB"
echo "macfmt --info, index already built: wall $(shown "$work/reuse.wall") s, peak $(shown "$work/reuse.peak" 0.0009765625 1) MiB"
echo "build memory above the answering process: $(shown "$work/above" 0.0009765625 1) MiB (bound: 64)"
echo "build wall time / sort wall time: $(shown "$work/ratio.wall" 1 2)"
