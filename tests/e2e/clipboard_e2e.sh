#!/usr/bin/env bash
# The real program under Xvfb: xdotool types an address and clicks each
# output field, xclip reads the X clipboard after each click, and closing the
# window ends the process with exit code 0.
#   clipboard_e2e.sh PATH_TO_MACFORMATTER
set -euo pipefail
program=$1
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/main_window_session.sh" "$program"

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
click_and_expect() { # x y expected what: click there, then the clipboard holds expected
  xdotool mousemove --window "$window" "$1" "$2" click 1
  expect "$(settled_output "$3" clipboard)" "$3" "$4"
}
expect() { # actual expected what
  [[ $1 == "$2" ]] || fail "$3: expected '$2', got '$1'"
  echo "ok: $3 = $1"
}

# Twelve digits, complete only at the last one.
type_into_input "0A1B2C3D4E5F"

# Output fields, top to bottom, at their centres (x 53, y = top + 11).
click_and_expect 53 37 "0A-1B-2C-3D-4E-5F" "click on edtMACcd"
click_and_expect 53 61 "0a:1b:2c:3d:4e:5f" "click on edtMACsc"
click_and_expect 53 85 "0A:1B:2C:3D:4E:5F" "click on edtMACcc"
click_and_expect 53 109 "0a1b2c3d4e5f" "click on edtMACdhcp"
# The copy button copies the rewritten input field.
click_and_expect 118 13 "0a-1b-2c-3d-4e-5f" "copy button"

# A double click on the input field loads the clipboard from another program,
# once that program (xclip, which goes to the background before it takes the
# clipboard) holds it.
printf '11:22:33:44:55:66\n' | xclip -selection clipboard
expect "$(settled_output "11:22:33:44:55:66" clipboard)" "11:22:33:44:55:66" "xclip holds the clipboard"
xdotool mousemove --window "$window" 50 13 click --repeat 2 --delay 80 1
# The load asks the other program for the clipboard and waits for its answer,
# which a slow build or a busy machine may give late: the field is clicked
# again until it holds the loaded address, for up to twenty seconds. Clicking
# the twelve-digit field only copies it again.
loaded=""
deadline=$((SECONDS + 20))
while :; do
  xdotool mousemove --window "$window" 53 109 click 1
  sleep 0.3
  loaded="$(clipboard)"
  if [[ $loaded == "112233445566" ]] || ((SECONDS >= deadline)); then break; fi
done
expect "$loaded" "112233445566" "double click loads the clipboard"

/usr/bin/python3 "$here/close_window.py" "$window"
status=0
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$app_pid" || status=$?
app_pid=""
expect "$status" "0" "exit code after closing the window"
echo "end-to-end: all checks passed"
