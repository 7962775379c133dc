# Sourced by the end-to-end tests: a private Xvfb display and a work folder,
# both gone when the test exits, and the program's process ended with them.
#   source xvfb_session.sh FIRST_DISPLAY LAST_DISPLAY
# Afterwards: DISPLAY, QT_QPA_PLATFORM=xcb, XDG_RUNTIME_DIR and
# XDG_CACHE_HOME inside $work (the window keeps its vendor index there),
# fail MESSAGE, and app_pid for the test to set when it starts the program.

fail() { echo "FAIL: $*" >&2; exit 1; }

display_number=""
for n in $(seq "$1" "$2"); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display_number=$n; break; fi
done
[[ -n $display_number ]] || fail "no free X display number"
Xvfb ":$display_number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
work="$(mktemp -d)"
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/runtime"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
