#!/usr/bin/env bash
# The real program under Xvfb: copying a field, by a click or by its key,
# puts the text on the X clipboard and in the primary selection (what a
# middle click pastes); xclip reads both.
#   selection_e2e.sh PATH_TO_MACFORMATTER
set -euo pipefail
program=$1
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/main_window_session.sh" "$program"

selection() { xclip -o -selection "$1" 2>/dev/null || true; }
both_selections() { printf '%s|%s' "$(selection clipboard)" "$(selection primary)"; }
expect_both() { # expected what: clipboard and primary selection both hold it
  local clipboard primary both
  both=$(settled_output "$1|$1" both_selections)
  clipboard=${both%%|*}
  primary=${both#*|}
  [[ $clipboard == "$1" ]] || fail "$2: clipboard: expected '$1', got '$clipboard'"
  [[ $primary == "$1" ]] || fail "$2: primary selection: expected '$1', got '$primary'"
  echo "ok: $2 = $1 (clipboard and primary selection)"
}

# Another program (xclip, which goes to the background before it takes the
# selection) owns the primary selection.
take_primary_elsewhere() {
  printf 'elsewhere' | xclip -selection primary
  [[ $(settled_output elsewhere selection primary) == elsewhere ]] || fail "xclip did not take the primary selection"
}

type_into_input "0a1b2c3d4e5f"

# A click on edtMACcc (third output field).
xdotool mousemove --window "$window" 53 85 click 1
expect_both "0A:1B:2C:3D:4E:5F" "click on edtMACcc"

# Ctrl+5 copies the twelve digits; the input field keeps the focus.
xdotool key --window "$window" ctrl+5
expect_both "0a1b2c3d4e5f" "Ctrl+5"

# Another program takes the primary selection; the copy button takes it back.
take_primary_elsewhere
xdotool mousemove --window "$window" 118 13 click 1
expect_both "0a-1b-2c-3d-4e-5f" "copy button"

# A double click on edtMACcc copies it by its click and loads it back; the
# double click selects no word in the field, which would take the primary
# selection from the text the click put there.
take_primary_elsewhere
xdotool mousemove --window "$window" 53 85 click --repeat 2 --delay 80 1
expect_both "0A:1B:2C:3D:4E:5F" "double click on edtMACcc"
# The first click alone gives that too: a moment later, with the second click
# handled, both still hold it.
sleep 0.3
expect_both "0A:1B:2C:3D:4E:5F" "double click on edtMACcc, after its second click"
xdotool key --window "$window" ctrl+1
expect_both "0a-1b-2c-3d-4e-5f" "input field after the double click (Ctrl+1)"

echo "end-to-end: all checks passed"
