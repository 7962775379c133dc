#!/usr/bin/env bash
# The real program under Xvfb: xdotool types an address and clicks each
# output field, xclip reads the X clipboard after each click, and closing the
# window ends the process with exit code 0.
#   clipboard_e2e.sh PATH_TO_MACFORMATTER
set -euo pipefail
program=$1
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/main_window_session.sh" "$program" 90 140

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
field_text_after_click() { # x y: click there and print the clipboard
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.3
  clipboard
}
expect() { # actual expected what
  [[ $1 == "$2" ]] || fail "$3: expected '$2', got '$1'"
  echo "ok: $3 = $1"
}

# Twelve digits, complete only at the last one.
type_into_input "0A1B2C3D4E5F"

# Output fields, top to bottom, at their centres (x 53, y = top + 11).
expect "$(field_text_after_click 53 37)" "0A-1B-2C-3D-4E-5F" "click on edtMACcd"
expect "$(field_text_after_click 53 61)" "0a:1b:2c:3d:4e:5f" "click on edtMACsc"
expect "$(field_text_after_click 53 85)" "0A:1B:2C:3D:4E:5F" "click on edtMACcc"
expect "$(field_text_after_click 53 109)" "0a1b2c3d4e5f" "click on edtMACdhcp"
# The copy button copies the rewritten input field.
expect "$(field_text_after_click 118 13)" "0a-1b-2c-3d-4e-5f" "copy button"

# A double click on the input field loads the clipboard from another program.
printf '11:22:33:44:55:66\n' | xclip -selection clipboard
sleep 0.2
xdotool mousemove --window "$window" 50 13 click --repeat 2 --delay 80 1
sleep 0.3
# The load goes through the X clipboard of another program, which a slow
# build (sanitizers, a busy machine) may take longer than a fixed pause to
# answer: the field is clicked again until it holds the loaded address, for
# up to three seconds. Clicking the twelve-digit field only copies it again.
loaded=""
for _ in $(seq 10); do
  loaded="$(field_text_after_click 53 109)"
  [[ $loaded == "112233445566" ]] && break
done
expect "$loaded" "112233445566" "double click loads the clipboard"

/usr/bin/python3 "$here/close_window.py" "$window"
status=0
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$app_pid" || status=$?
app_pid=""
expect "$status" "0" "exit code after closing the window"
echo "end-to-end: all checks passed"
