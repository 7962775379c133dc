#!/usr/bin/env bash
# Start-up time and peak memory of macformatter against a minimal Qt Widgets
# program with one line edit, both started until their window has been shown,
# in turn round after round (the peer first in every other round), under the
# offscreen platform and under Xvfb. Prints medians with their spread
# (min-max) and the ratios ours/peer taken round by round: wall time,
# processor time (user and system, 10 ms steps; steadier on a busy
# machine) and peak memory.
#   bench/startup_compare.sh BUILD_DIR [ROUNDS]
# BUILD_DIR is a Release build with the benchmarks (scripts/build does one).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
build_dir=${1:?usage: startup_compare.sh BUILD_DIR [ROUNDS]}
rounds=${2:-21}
ours="$build_dir/app/macformatter_startup_probe"
peer="$build_dir/bench/minimal_lineedit_probe"
[[ -x $ours && -x $peer ]] || { echo "build the probes first (macformatter_startup_probe, minimal_lineedit_probe)" >&2; exit 1; }
# 77: cannot run here, nothing measured.
for tool in /usr/bin/time Xvfb xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "cannot run: $tool is missing (Debian packages time, xvfb, x11-utils)" >&2; exit 77; }
done

work="$(mktemp -d)"
timing_dir="$work"
xvfb_pid=""
trap '[[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT

# One run of PROGRAM: wall and processor seconds and peak memory to
# $work/NAME.wall, NAME.cpu and NAME.memory.
measure() {
  local name=$1 program=$2 wall cpu memory
  read -r wall cpu memory < <(wall_cpu_memory "$program")
  [[ -n $memory ]] || { echo "failed: $program" >&2; exit 1; }
  echo "$wall" >>"$work/$name.wall"
  echo "$cpu" >>"$work/$name.cpu"
  echo "$memory" >>"$work/$name.memory"
}

compare() {
  local label=$1 i figure
  rm -f "$work"/*.wall "$work"/*.cpu "$work"/*.memory
  for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then measure ours "$ours"; measure peer "$peer"
    else measure peer "$peer"; measure ours "$ours"; fi
  done
  for figure in wall cpu memory; do
    ratios "$work/ours.$figure" "$work/peer.$figure" >"$work/$figure.ratio"
  done
  printf '%-10s start-up wall ms: macformatter %s   minimal %s   ratio %s (target <= 1.30)\n' "$label" \
    "$(shown "$work/ours.wall" 1000 1)" "$(shown "$work/peer.wall" 1000 1)" "$(shown "$work/wall.ratio" 1 2)"
  printf '%-10s start-up cpu ms:  macformatter %s   minimal %s   ratio %s\n' "$label" \
    "$(shown "$work/ours.cpu" 1000 0)" "$(shown "$work/peer.cpu" 1000 0)" "$(shown "$work/cpu.ratio" 1 2)"
  printf '%-10s peak memory KiB:  macformatter %s   minimal %s   ratio %s (target <= 1.20)\n' "$label" \
    "$(shown "$work/ours.memory" 1 0)" "$(shown "$work/peer.memory" 1 0)" "$(shown "$work/memory.ratio" 1 2)"
}

echo "$rounds rounds each; median [min-max]"
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
QT_QPA_PLATFORM=offscreen compare offscreen

display_number=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display_number=$n; break; fi
done
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
QT_QPA_PLATFORM=xcb compare xvfb
