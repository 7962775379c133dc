#!/usr/bin/env bash
# Times macfmt against the tools people use for the same job, in the same run,
# alternating (the peer first in every other round), fresh processes each
# time; prints medians with the spread (min-max) and the ratio.
#   bench/macfmt_compare.sh [BUILD_DIR] [RUNS]
# 1. macfmt -x -o (one processor, -j 1) over two kinds of text of 64 MiB and
#    1 GiB: bench's own generated ip neigh / arp -a lines (a 4 MiB block
#    repeated), and a realistic syslog of many devices (macfmt_generate.py
#    mix: dhcpd, firewall MAC= fields, hostapd, a switch's dotted form, ip
#    neigh, Windows arp -a, NetworkManager with SLAAC addresses, 35 % of
#    lines without an address), against LC_ALL=C grep -oiE with a plain MAC
#    pattern (the C locale, where grep is fastest) and against rg -o -i, with
#    the peak memory of each; rg maps the file, so its memory is also taken
#    with --no-mmap, where it reads as macfmt does.
#    Before the timings: precision and recall of macfmt -x -o, grep -oiE and
#    rg -o on the extraction corpus (tests/data/corpus).
# 2. macfmt -x -o -j N over the 1 GiB syslog for N = 1, 2, 4, 8 and every
#    processor at hand, in turn with rg -o -i and with cat reading the file:
#    wall time (the figure that -j changes), the speed-up over -j 1, and the
#    ratios to rg and to cat.
# 3. 10 million addresses, one a line, rewritten into each notation by
#    macfmt and by the fastest one-liner: LC_ALL=C tr where the notation is a
#    mapping of characters, LC_ALL=C sed or awk where it needs patterns; the
#    outputs must be identical.
# The data is generated in a temporary folder (MACFMT_BENCH_DIR, default
# TMPDIR) that is removed at the end. MACFMT_BENCH_SIZES (MiB, default
# "64 1024"), MACFMT_BENCH_KINDS (default "neigh mix"), MACFMT_BENCH_JOBS
# (default "1 2 4 8 all") and MACFMT_BENCH_LINES (default 10000000) change
# what is run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/timing.sh"
bench_arguments 5 "$@"
macfmt="$build/tools/macfmt/macfmt"
bench_need "$macfmt"
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work="$(mktemp -d "${MACFMT_BENCH_DIR:-${TMPDIR:-/tmp}}/macfmt-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Runs a command (stdout to $work/out.$2) and prints "wall cpu peak_kib".
# Wall time from a nanosecond clock (time's own is in 10 ms steps).
measure() {
  local command=$1 tag=$2 start end
  start=$(date +%s%N)
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" bash -c "$command" >"$work/out.$tag"
  end=$(date +%s%N)
  read -r wall user sys peak <"$work/time"
  printf '%.4f %s %s\n' "$(echo "($end - $start) / 1000000000" | bc -l)" "$(echo "$user + $sys" | bc)" "$peak"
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
  local order
  for ((i = 0; i < n; i++)); do
    order="a b"; ((i % 2)) && order="b a"
    for side in $order; do
      local command=$a; [[ $side == b ]] && command=$b
      read -r wall cpu peak < <(measure "$command" "$side")
      echo "$wall" >>"$work/$side.wall"; echo "$cpu" >>"$work/$side.cpu"; echo "$peak" >>"$work/$side.peak"
    done
  done
  local found=""
  if [[ $check == counts ]]; then
    # The peer's pattern misses forms that macfmt reads (a switch's dotted
    # form): both counts are shown, not compared.
    found=" (addresses found: macfmt $(wc -l <"$work/out.a"), peer $(wc -l <"$work/out.b"))"
  elif [[ $check == same-count ]]; then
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
    "$(echo "$bc_ / ($ac + 0.001)" | bc -l)" "$rounds$found"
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

echo "== extraction on one processor: macfmt -x -o -j 1 vs LC_ALL=C grep -oiE '$pattern' and rg -o -i (median [min-max] of $rounds, half as many at 1 GiB)"
sizes=${MACFMT_BENCH_SIZES:-64 1024}
largest=${sizes##* }
for kind in ${MACFMT_BENCH_KINDS:-neigh mix}; do
  for size_mib in $sizes; do
    file="$work/$kind-$size_mib"
    python3 "$root/bench/macfmt_generate.py" "$kind" $((size_mib << 20)) >"$file"
    n=$rounds; ((size_mib < 1024)) || n=$(((rounds + 1) / 2))
    check=same-count; [[ $kind == mix ]] && check=counts
    compare "$kind $size_mib MiB" "$n" "'$macfmt' -x -o -j 1 -i '$file'" \
      "LC_ALL=C grep -oiE '$pattern' '$file'" "$check"
    printf '%-26s macfmt %.0f MiB/s, grep %.0f MiB/s\n' "" "$(echo "$size_mib / $LAST_A" | bc -l)" \
      "$(echo "$size_mib / $LAST_B" | bc -l)"
    if command -v rg >/dev/null; then
      compare "$kind $size_mib MiB vs rg -o -i" "$n" "'$macfmt' -x -o -j 1 -i '$file'" "rg -o -i '$pattern' '$file'" "$check"
      /usr/bin/time -f '%M' -o "$work/time" rg --no-mmap -o -i "$pattern" "$file" >/dev/null
      printf '%-26s rg --no-mmap peak %s KiB (rg maps the file by default; its peak above counts the mapping)\n' "" \
        "$(cat "$work/time")"
    fi
    # The largest syslog stays for the scaling runs.
    if [[ $kind == mix && $size_mib == "$largest" ]]; then mv "$file" "$work/scaling"; else rm -f "$file"; fi
  done
done

if [[ -f $work/scaling ]]; then
  echo
  all=$(nproc)
  jobs=${MACFMT_BENCH_JOBS:-1 2 4 8 all}
  jobs=${jobs//all/$all}
  echo "== every processor on one file: macfmt -x -o -j N over the $largest MiB syslog, in turn with rg -o -i and cat > /dev/null ($rounds rounds, wall seconds, median [min-max]; $all processors, the machine shared with other work)"
  file="$work/scaling"
  expected=$("$macfmt" -x -o -j 1 -i "$file" | md5sum)
  for j in $jobs; do
    [[ $("$macfmt" -x -o -j "$j" -i "$file" | md5sum) == "$expected" ]] || { echo "-j $j: the output differs from -j 1" >&2; exit 1; }
  done
  rm -f "$work"/scale-*.wall
  for ((i = 0; i < rounds; i++)); do
    names=(cat rg); for j in $jobs; do names+=("j$j"); done
    ((i % 2)) && names=($(printf '%s\n' "${names[@]}" | tac))
    for name in "${names[@]}"; do
      case $name in
        cat) command="cat '$file' >/dev/null" ;;
        rg) command="rg -o -i '$pattern' '$file'" ;;
        *) command="'$macfmt' -x -o -j ${name#j} -i '$file'" ;;
      esac
      read -r wall cpu peak < <(measure "$command" scale)
      echo "$wall" >>"$work/scale-$name.wall"
      echo "$peak" >>"$work/scale-$name.peak"
    done
  done
  one=$(median <"$work/scale-j1.wall"); rg_wall=$(median <"$work/scale-rg.wall"); cat_wall=$(median <"$work/scale-cat.wall")
  printf '  cat                wall %s s\n' "$(stats <"$work/scale-cat.wall")"
  printf '  rg -o -i           wall %s s\n' "$(stats <"$work/scale-rg.wall")"
  for j in $jobs; do
    w=$(median <"$work/scale-j$j.wall")
    printf '  macfmt -j %-3s      wall %s s, peak %s KiB, speed-up %.2f, rg/macfmt %.2f (target >= 8), macfmt/cat %.2f (target <= 2)\n' \
      "$j" "$(stats <"$work/scale-j$j.wall")" "$(median <"$work/scale-j$j.peak")" "$(echo "$one / $w" | bc -l)" \
      "$(echo "$rg_wall / $w" | bc -l)" "$(echo "$w / $cat_wall" | bc -l)"
  done
  rm -f "$file"
fi

echo
lines=${MACFMT_BENCH_LINES:-10000000}
echo "== $lines addresses one a line (0A-1B-2C-3D-4E-5F) into each notation vs LC_ALL=C tr (character mappings) or sed/awk"
list="$work/list"
python3 "$root/bench/macfmt_generate.py" list "$lines" >"$list"
hexes='BEGIN { for (i = 0; i < 256; i++) v[sprintf("%02X", i)] = i }'
flip='b = v[$1]; f = (int(b / 2) % 2) ? b - 2 : b + 2'
# The character mappings go to tr, the rest to sed or awk, all in the C locale.
declare -A peers=(
  [dash]="LC_ALL=C tr ABCDEF abcdef <"
  [DASH]="LC_ALL=C tr abcdef: ABCDEF- <"
  [colon]="LC_ALL=C tr ABCDEF- abcdef: <"
  [COLON]="LC_ALL=C tr - : <"
  [bare]="LC_ALL=C tr -d - <'$list' | LC_ALL=C tr ABCDEF abcdef #"
  [BARE]="LC_ALL=C tr -d - <"
  [cisco]="LC_ALL=C sed -E 's/(..)-(..)-(..)-(..)-(..)-(..)/\\1\\2.\\3\\4.\\5\\6/;y/ABCDEF/abcdef/'"
  [eui64]="LC_ALL=C sed -E 's/(..)-(..)-(..)-(..)-(..)-(..)/\\1:\\2:\\3:ff:fe:\\4:\\5:\\6/;y/ABCDEF/abcdef/'"
  [modified-eui64]="LC_ALL=C awk -F- '$hexes { $flip; printf \"%02x%02x:%02xff:fe%02x:%02x%02x\\n\", f, v[\$2], v[\$3], v[\$4], v[\$5], v[\$6] }'"
  [link-local]="LC_ALL=C awk -F- '$hexes { $flip; g = f * 256 + v[\$2]; printf \"fe80::%s%x:%x:%x\\n\", (g ? sprintf(\"%x:\", g) : \"\"), v[\$3] * 256 + 255, 65024 + v[\$4], v[\$5] * 256 + v[\$6] }'"
)
n=$(((rounds + 1) / 2))
for notation in dash DASH colon COLON bare BARE cisco eui64 modified-eui64 link-local; do
  compare "$notation" "$n" "'$macfmt' -f $notation -i '$list'" "${peers[$notation]} '$list'"
  printf '%-26s macfmt %.1f M lines/s, peer %.1f M lines/s (wall)\n' "" "$(echo "$lines / 1000000 / $LAST_A" | bc -l)" \
    "$(echo "$lines / 1000000 / $LAST_B" | bc -l)"
done
