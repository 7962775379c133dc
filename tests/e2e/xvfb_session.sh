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
# Xvfb takes the first free display number itself, under its own lock, and
# writes it once it accepts connections: tests running side by side (other
# builds' as well) never pick the same display between a look and a start.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display_number=""
for _ in $(seq 400); do
  read -r display_number <"$work/display" && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[[ $display_number =~ ^[0-9]+$ ]] || fail "Xvfb did not start"
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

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
