#!/usr/bin/env bash
# Start-up time and peak memory of macformatter against a minimal Qt Widgets
# program with one line edit, both started until their window has been shown,
# in the same run, under the offscreen platform and under Xvfb.
#   bench/startup_compare.sh BUILD_DIR [RUNS]
# BUILD_DIR is a Release build with the benchmarks (scripts/build does one).
set -euo pipefail
build_dir=${1:?usage: startup_compare.sh BUILD_DIR [RUNS]}
runs=${2:-30}
ours="$build_dir/app/macformatter_startup_probe"
peer="$build_dir/bench/minimal_lineedit_probe"
[[ -x $ours && -x $peer ]] || { echo "build the benchmarks first (missing probes in $build_dir)" >&2; exit 1; }

# Prints "seconds kilobytes" for one run, measured by GNU time.
measure() {
  local out
  out=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$out" "$1" >/dev/null 2>&1 || { echo "$1 failed" >&2; rm -f "$out"; exit 1; }
  cat "$out"
  rm -f "$out"
}

# Alternates the two programs so that both see the same machine state.
compare() {
  local label=$1 i ours_time=0 peer_time=0 ours_mem=0 peer_mem=0 t m
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(measure "$ours"); ours_time=$(echo "$ours_time + $t" | bc -l); ((m > ours_mem)) && ours_mem=$m
    read -r t m < <(measure "$peer"); peer_time=$(echo "$peer_time + $t" | bc -l); ((m > peer_mem)) && peer_mem=$m
  done
  printf '%-10s start-up: macformatter %.1f ms, minimal %.1f ms, ratio %.2f (target <= 1.30)\n' "$label" \
    "$(echo "$ours_time * 1000 / $runs" | bc -l)" "$(echo "$peer_time * 1000 / $runs" | bc -l)" \
    "$(echo "$ours_time / $peer_time" | bc -l)"
  printf '%-10s peak memory: macformatter %d KiB, minimal %d KiB, ratio %.2f (target <= 1.20)\n' "$label" \
    "$ours_mem" "$peer_mem" "$(echo "$ours_mem / $peer_mem" | bc -l)"
}

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
QT_QPA_PLATFORM=offscreen compare offscreen

display_number=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display_number=$n; break; fi
done
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
QT_QPA_PLATFORM=xcb compare xvfb
