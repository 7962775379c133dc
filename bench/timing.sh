# Sourced by the comparison scripts: wall and processor times and peak memory
# of whole commands, medians with their spread, and ratios taken round by
# round. Never the best run.

# "WALL CPU PEAK" of one run of "$@": wall seconds, processor seconds (user
# and system, which a busy shared machine disturbs less; 10 ms steps) and
# peak memory in KiB. Its standard output goes to ${timing_out:-/dev/null}.
# Callers read it through a process substitution, which goes on running
# after its line has been read: each call has a file of its own and removes
# it before printing, so that a call never removes the next one's file.
wall_cpu_memory() {
  local start end measured result
  measured=$(mktemp "${timing_dir:-${TMPDIR:-/tmp}}/.measured.XXXXXX") || return 1
  start=$(date +%s%N)
  if ! /usr/bin/time -f "%U %S %M" -o "$measured" "$@" >"${timing_out:-/dev/null}"; then
    rm -f "$measured"
    echo "failed: $*" >&2
    return 1
  fi
  end=$(date +%s%N)
  result=$(awk -v ns="$((end - start))" '{ printf "%.6f %.2f %d\n", ns / 1e9, $1 + $2, $3 }' "$measured")
  rm -f "$measured"
  echo "$result"
}

# measure NAME COMMAND...: one run of COMMAND, its wall and processor seconds
# and peak KiB appended to $work/NAME.wall, .cpu and .peak.
measure() {
  local name=$1 wall cpu peak
  shift
  read -r wall cpu peak < <(wall_cpu_memory "$@")
  echo "$wall" >>"$work/$name.wall"
  echo "$cpu" >>"$work/$name.cpu"
  echo "$peak" >>"$work/$name.peak"
}

# Exits 77 (cannot run) when /usr/bin/time, which measures every run, is missing.
require_time_command() {
  command -v /usr/bin/time >/dev/null ||
    { echo "cannot run: /usr/bin/time is missing (Debian package time)" >&2; exit 77; }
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

# The build folder and the rounds from a script's first two arguments, read
# the same way by every script: BUILD_DIR (default build/release of this
# tree) as an absolute path in $build, ROUNDS (default DEFAULT_ROUNDS) in
# $rounds, a positive whole number. (bench/bench_arguments.py does the same
# for the Python scripts.)
#   bench_arguments DEFAULT_ROUNDS "$@"
bench_arguments() {
  local default_rounds=$1 here
  shift
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  build="$(cd "${1:-$here/../build/release}" 2>/dev/null && pwd)" ||
    { echo "no build folder ${1:-build/release}: build first (scripts/build ${1:-build/release})" >&2; exit 1; }
  rounds="${2:-$default_rounds}"
  [[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS is a positive whole number, not '$rounds'" >&2; exit 1; }
}

# Stops the script unless every PROGRAM given is built.
bench_need() {
  local program
  for program in "$@"; do
    [[ -x $program ]] || { echo "no $program: build first (scripts/build $build)" >&2; exit 1; }
  done
}
