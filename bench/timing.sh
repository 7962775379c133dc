# Sourced by the comparison scripts: wall and processor times and peak memory
# of whole commands, medians with their spread, and ratios taken round by
# round. Never the best run.

# "WALL CPU PEAK" of one run of "$@": wall seconds, processor seconds (user
# and system, which a busy shared machine disturbs less; 10 ms steps) and
# peak memory in KiB. Its standard output goes to ${timing_out:-/dev/null}.
wall_cpu_memory() {
  local start end measured="${timing_dir:-/tmp}/.measured.$$"
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$measured" "$@" >"${timing_out:-/dev/null}" || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s%N)
  awk -v ns="$((end - start))" '{ printf "%.6f %.2f %d\n", ns / 1e9, $1 + $2, $3 }' "$measured"
  rm -f "$measured"
}

# "median min max" of the numbers in FILE, one a line, each times SCALE,
# with DECIMALS places (3 unless given).
spread() {
  sort -g "$1" | awk -v scale="${2:-1}" -v places="${3:-3}" '{ v[NR] = $1 * scale }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          f = "%." places "f"; printf f " " f " " f "\n", m, v[1], v[NR] }'
}

# The ratios A / B line by line of two files of numbers.
ratios() { paste "$1" "$2" | awk '{ printf "%.6f\n", $1 / $2 }'; }

# "median [min-max]" of FILE times SCALE with DECIMALS places, for a report line.
shown() {
  local median low high
  read -r median low high < <(spread "$@")
  printf '%s [%s-%s]' "$median" "$low" "$high"
}
