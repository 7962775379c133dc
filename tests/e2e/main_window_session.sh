# Sourced by the end-to-end tests of the main window: the private display
# and work folder of xvfb_session.sh, with the program started on it and
# its main window mapped.
#   source main_window_session.sh PROGRAM
# Afterwards, besides what xvfb_session.sh gives: app_pid, window (the main
# window's id), and type_into_input TEXT.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh"

"$1" &
app_pid=$!
# Bare Xvfb has no window manager and so no activation: wait for the mapped window.
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^input MAC$' | head -n 1) \
  || fail "the main window did not appear"

# Clicks into the input field and types TEXT there.
type_into_input() {
  xdotool mousemove --window "$window" 50 13 click 1
  sleep 0.2
  xdotool type --delay 30 "$1"
  sleep 0.3
}
