#!/usr/bin/env bash
# Times macfmt against the tools people use for the same job, in the same run,
# alternating, fresh processes each time; prints medians with the spread
# (min-max) and the ratio.
#   bench/macfmt_compare.sh [BUILD_DIR] [RUNS]
# 1. macfmt -x -o over generated ip neigh / arp -a lines of 64 MiB and 1 GiB
#    against grep -oiE with a plain MAC pattern (in the C locale, where grep
#    is fastest), with the peak memory of each size.
#    The same against rg -o (ripgrep) with the same pattern.
#    Before the timings: precision and recall of macfmt -x -o, grep -oiE and
#    rg -o on the extraction corpus (tests/data/corpus).
# 2. 10 million addresses, one a line, rewritten into each notation by
#    macfmt and by a sed or awk one-liner; the outputs must be identical.
# The data is generated in a temporary folder that is removed at the end.
# MACFMT_BENCH_SIZES (MiB, default "64 1024") and MACFMT_BENCH_LINES (default
# 10000000) change the sizes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
macfmt="$build/tools/macfmt/macfmt"
[[ -x $macfmt ]] || { echo "no $macfmt: build first (scripts/build $build)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs a command (stdout to $work/out.$2) and prints "wall cpu peak_kib".
measure() {
  local command=$1 tag=$2
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" bash -c "$command" >"$work/out.$tag"
  read -r wall user sys peak <"$work/time"
  echo "$wall $(echo "$user + $sys" | bc) $peak"
}

# median, min and max of the numbers on standard input
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                                            printf "%.3f [%.3f-%.3f]", m, v[1], v[NR] }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare NAME RUNS A_COMMAND B_COMMAND [same-count]: alternating runs, then
# the figures. The outputs must be equal, or with same-count have as many lines.
compare() {
  local name=$1 n=$2 a=$3 b=$4 check=${5:-equal}
  : >"$work/a.wall"; : >"$work/b.wall"; : >"$work/a.cpu"; : >"$work/b.cpu"; : >"$work/a.peak"; : >"$work/b.peak"
  measure "$a" a >/dev/null; measure "$b" b >/dev/null # warm-up, not counted
  for ((i = 0; i < n; i++)); do
    read -r wall cpu peak < <(measure "$a" a)
    echo "$wall" >>"$work/a.wall"; echo "$cpu" >>"$work/a.cpu"; echo "$peak" >>"$work/a.peak"
    read -r wall cpu peak < <(measure "$b" b)
    echo "$wall" >>"$work/b.wall"; echo "$cpu" >>"$work/b.cpu"; echo "$peak" >>"$work/b.peak"
  done
  if [[ $check == same-count ]]; then
    if [[ $(wc -l <"$work/out.a") != $(wc -l <"$work/out.b") ]]; then
      echo "$name: the numbers of addresses found differ" >&2
      exit 1
    fi
  elif ! cmp -s "$work/out.a" "$work/out.b"; then
    echo "$name: the outputs differ" >&2
    exit 1
  fi
  local aw bw
  aw=$(median <"$work/a.wall"); bw=$(median <"$work/b.wall")
  local ac bc_
  ac=$(median <"$work/a.cpu"); bc_=$(median <"$work/b.cpu")
  # The processor-time ratio of each round, taken in pairs.
  local rounds
  rounds=$(paste "$work/a.cpu" "$work/b.cpu" | awk '{ printf "%.6f\n", $2 / ($1 + 0.001) }' | stats)
  printf '%-26s macfmt %s s (cpu %s s, peak %s KiB) | peer %s s (cpu %s s, peak %s KiB) | peer/macfmt %.2f wall, %.2f cpu (per round %s)\n' \
    "$name" "$(stats <"$work/a.wall")" "$(stats <"$work/a.cpu")" "$(median <"$work/a.peak")" \
    "$(stats <"$work/b.wall")" "$(stats <"$work/b.cpu")" "$(median <"$work/b.peak")" "$(echo "$bw / $aw" | bc -l)" \
    "$(echo "$bc_ / ($ac + 0.001)" | bc -l)" "$rounds"
  LAST_A=$aw; LAST_B=$bw
}

pattern='([0-9a-f]{2}[:-]){5}[0-9a-f]{2}'
corpus="$root/tests/data/corpus"
echo "== precision and recall on the extraction corpus ($(wc -l <"$corpus/corpus.txt") lines)"
"$macfmt" -x -o --csv -i "$corpus/corpus.txt" | tail -n +2 | awk -F, '{ print $2 ":" $5 }' |
  python3 "$root/bench/macfmt_corpus_score.py" "$corpus/expected.txt" "macfmt -x -o"
LC_ALL=C grep -noiE "$pattern" "$corpus/corpus.txt" |
  python3 "$root/bench/macfmt_corpus_score.py" "$corpus/expected.txt" "grep -oiE"
if command -v rg >/dev/null; then
  rg -no "(?i)$pattern" "$corpus/corpus.txt" |
    python3 "$root/bench/macfmt_corpus_score.py" "$corpus/expected.txt" "rg -o"
fi
echo

echo "== extraction: macfmt -x -o vs LC_ALL=C grep -oiE '([0-9a-f]{2}[:-]){5}[0-9a-f]{2}' (wall seconds, median [min-max] of $runs)"
for size_mib in ${MACFMT_BENCH_SIZES:-64 1024}; do
  file="$work/neigh-$size_mib"
  python3 "$root/bench/macfmt_generate.py" neigh $((size_mib << 20)) >"$file"
  n=$runs; ((size_mib < 1024)) || n=$(((runs + 1) / 2))
  compare "$size_mib MiB" "$n" "'$macfmt' -x -o -i '$file'" \
    "LC_ALL=C grep -oiE '([0-9a-f]{2}[:-]){5}[0-9a-f]{2}' '$file'" same-count
  printf '%-26s macfmt %.0f MiB/s, grep %.0f MiB/s\n' "" "$(echo "$size_mib / $LAST_A" | bc -l)" \
    "$(echo "$size_mib / $LAST_B" | bc -l)"
  if command -v rg >/dev/null; then
    compare "$size_mib MiB vs rg -o" "$n" "'$macfmt' -x -o -i '$file'" "rg -o '(?i)$pattern' '$file'" same-count
  fi
  rm -f "$file"
done

echo
lines=${MACFMT_BENCH_LINES:-10000000}
echo "== $lines addresses one a line (0A-1B-2C-3D-4E-5F) into each notation vs a sed/awk one-liner"
list="$work/list"
python3 "$root/bench/macfmt_generate.py" list "$lines" >"$list"
hexes='BEGIN { for (i = 0; i < 256; i++) v[sprintf("%02X", i)] = i }'
flip='b = v[$1]; f = (int(b / 2) % 2) ? b - 2 : b + 2'
declare -A peers=(
  [dash]="sed 'y/ABCDEF/abcdef/'"
  [DASH]="sed 'y/abcdef:/ABCDEF-/'"
  [colon]="sed 'y/ABCDEF-/abcdef:/'"
  [COLON]="sed 'y/-/:/'"
  [bare]="sed 's/-//g;y/ABCDEF/abcdef/'"
  [BARE]="sed 's/-//g'"
  [cisco]="sed -E 's/(..)-(..)-(..)-(..)-(..)-(..)/\\1\\2.\\3\\4.\\5\\6/;y/ABCDEF/abcdef/'"
  [eui64]="sed -E 's/(..)-(..)-(..)-(..)-(..)-(..)/\\1:\\2:\\3:ff:fe:\\4:\\5:\\6/;y/ABCDEF/abcdef/'"
  [modified-eui64]="awk -F- '$hexes { $flip; printf \"%02x%02x:%02xff:fe%02x:%02x%02x\\n\", f, v[\$2], v[\$3], v[\$4], v[\$5], v[\$6] }'"
  [link-local]="awk -F- '$hexes { $flip; g = f * 256 + v[\$2]; printf \"fe80::%s%x:%x:%x\\n\", (g ? sprintf(\"%x:\", g) : \"\"), v[\$3] * 256 + 255, 65024 + v[\$4], v[\$5] * 256 + v[\$6] }'"
)
n=$(((runs + 1) / 2))
for notation in dash DASH colon COLON bare BARE cisco eui64 modified-eui64 link-local; do
  compare "$notation" "$n" "'$macfmt' -f $notation -i '$list'" "${peers[$notation]} '$list'"
  printf '%-26s macfmt %.1f M lines/s, peer %.1f M lines/s\n' "" "$(echo "$lines / 1000000 / $LAST_A" | bc -l)" \
    "$(echo "$lines / 1000000 / $LAST_B" | bc -l)"
done
