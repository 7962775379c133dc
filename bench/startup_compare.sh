#!/usr/bin/env bash
# Start-up time and peak memory of macformatter against a minimal Qt Widgets
# program with one line edit, both started until their window has been shown,
# in turn round after round (the peer first in every other round), under the
# offscreen platform and under Xvfb. Prints medians with their spread
# (min-max) and the ratios ours/peer taken round by round: wall time,
# processor time (user and system, 10 ms steps; steadier on a busy
# machine) and peak memory.
# The window reads the vendor registry only for its first address, after it
# has been shown; offscreen, the program is also measured up to that first
# address (bench/first_address_probe): with the registry's index kept in the
# cache folder from an earlier run, and with the index built from the
# registry files in that run (once after every registry update).
#   bench/startup_compare.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR (default build/release) is a Release build with the benchmarks (scripts/build does one).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
bench_arguments 21 "$@"
ours="$build/app/macformatter_startup_probe"
peer="$build/bench/minimal_lineedit_probe"
first_address="$build/bench/first_address_probe"
bench_need "$ours" "$peer" "$first_address"
# 77: cannot run here, nothing measured.
for tool in /usr/bin/time Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "cannot run: $tool is missing (Debian packages time, xvfb, x11-utils)" >&2; exit 77; }
done

work="$(mktemp -d)"
timing_dir="$work"
xvfb_pid=""
trap '[[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT

# One run of COMMAND: wall and processor seconds and peak memory to
# $work/NAME.wall, NAME.cpu and NAME.memory.
#   measure NAME COMMAND...
measure() {
  local name=$1 wall cpu memory
  shift
  read -r wall cpu memory < <(wall_cpu_memory "$@")
  [[ -n $memory ]] || { echo "failed: $*" >&2; exit 1; }
  echo "$wall" >>"$work/$name.wall"
  echo "$cpu" >>"$work/$name.cpu"
  echo "$memory" >>"$work/$name.memory"
}

# One run of ours, after $before_ours (untimed) when it is set.
ours_run() {
  [[ -z ${before_ours:-} ]] || $before_ours
  measure ours "$@"
}

# COMMAND (ours, by default the start-up probe) against the minimal program.
#   compare LABEL [COMMAND...]
compare() {
  local label=$1 i figure
  shift
  (($# > 0)) || set -- "$ours"
  rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.memory
  for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then ours_run "$@"; measure peer "$peer"
    else measure peer "$peer"; ours_run "$@"; fi
  done
  for figure in wall cpu memory; do
    ratios "$work/ours.$figure" "$work/peer.$figure" >"$work/$figure.ratio"
  done
  # $phase names what is timed; $targets, when set to no, leaves the targets out.
  local wall_target=" (target <= 1.20)" memory_target=" (target <= 1.20)"
  [[ ${targets:-yes} == yes ]] || wall_target="" memory_target=""
  printf '%-10s %swall ms: macformatter %s   minimal %s   ratio %s%s\n' "$label" "${phase-start-up }" \
    "$(shown "$work/ours.wall" 1000 1)" "$(shown "$work/peer.wall" 1000 1)" "$(shown "$work/wall.ratio" 1 2)" \
    "$wall_target"
  printf '%-10s %scpu ms:  macformatter %s   minimal %s   ratio %s\n' "$label" "${phase-start-up }" \
    "$(shown "$work/ours.cpu" 1000 0)" "$(shown "$work/peer.cpu" 1000 0)" "$(shown "$work/cpu.ratio" 1 2)"
  printf '%-10s peak memory KiB:  macformatter %s   minimal %s   ratio %s%s\n' "$label" \
    "$(shown "$work/ours.memory" 1 0)" "$(shown "$work/peer.memory" 1 0)" "$(shown "$work/memory.ratio" 1 2)" \
    "$memory_target"
}

echo "$rounds rounds each; median [min-max]"
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
QT_QPA_PLATFORM=offscreen compare offscreen

# Up to the first address, with the index in a cache folder of this run.
export XDG_CACHE_HOME="$work/cache"
QT_QPA_PLATFORM=offscreen "$first_address" >/dev/null 2>&1 || { echo "failed: $first_address" >&2; exit 1; }
echo "offscreen, up to the first address (00:0c:29:0c:47:d5, its vendor looked up):"
QT_QPA_PLATFORM=offscreen phase="" compare "  index kept " "$first_address"
forget_index() { rm -rf "$XDG_CACHE_HOME"; }
QT_QPA_PLATFORM=offscreen phase="" targets=no before_ours=forget_index compare "  index built" "$first_address"
unset XDG_CACHE_HOME

display_number=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display_number=$n; break; fi
done
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
QT_QPA_PLATFORM=xcb compare xvfb
