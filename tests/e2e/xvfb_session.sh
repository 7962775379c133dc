# Sourced by the end-to-end tests: a private Xvfb display and a work folder,
# both gone when the test exits, and the program's process ended with them.
#   source xvfb_session.sh
# Afterwards: DISPLAY, QT_QPA_PLATFORM=xcb, XDG_RUNTIME_DIR and
# XDG_CACHE_HOME inside $work (the window keeps its vendor index there),
# fail MESSAGE, settled_output EXPECTED COMMAND..., and app_pid for the test
# to set when it starts the program.

fail() { echo "FAIL: $*" >&2; exit 1; }

app_pid=""
xvfb_pid=""
work="$(mktemp -d)"
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A display of our own: Xvfb takes its number under a lock file that names
# its process, so the number is ours only once that file names our Xvfb and
# the display answers; where another server got there first (a test running
# beside this one, another build's), our Xvfb ends and the next number is tried.
display_number=""
for n in $(seq 300 999); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 400); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if [[ $(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock") == "$xvfb_pid" ]] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      display_number=$n
      break
    fi
    sleep 0.05
  done
  [[ -n $display_number ]] && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n $display_number ]] || fail "Xvfb did not start on any free display"
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"

# Runs COMMAND until it prints EXPECTED, for up to 20 seconds, and prints
# its last output: what the program does on an event shows only once it has
# handled the event, which a busy machine or a sanitizer build may delay
# well past any fixed pause.
settled_output() { # expected command...
  local expected=$1 output deadline=$((SECONDS + 20))
  shift
  while :; do
    output="$("$@")"
    if [[ $output == "$expected" ]] || ((SECONDS >= deadline)); then break; fi
    sleep 0.1
  done
  printf '%s' "$output"
}
