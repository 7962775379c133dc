#!/usr/bin/env bash
# The real program under Xvfb with a damaged catalogue file beside it: the
# start shows one error box about the damage, and once it is closed the main
# window appears as usual and the program ends normally.
#   translation_e2e.sh PATH_TO_MACFORMATTER
set -euo pipefail
program=$1
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/xvfb_session.sh"

# A copy of the program with its catalogue beside it: one good entry (Ok,
# EN Okay), then an entry whose EntrySize reaches 4 GiB past the end.
cp "$program" "$work/macformatter"
good='\x04\x00\x00\x00O\x00k\x00\x1c\x00\x00\x00EN\x08\x00\x00\x00O\x00k\x00a\x00y\x00\x00\x00'
damaged='\x04\x00\x00\x00B\x00a\x00\xff\xff\xff\xffEN\x02\x00\x00\x00x\x00\x00\x00'
printf "$good$damaged" >"$work/macformatter.trn"

"$work/macformatter" &
app_pid=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^macformatter$' | head -n 1) \
  || fail "no error box about the damaged catalogue"
echo "ok: an error box appeared before the main window"
xdotool search --onlyvisible --name '^input MAC$' >/dev/null 2>&1 && fail "the main window came before the box was closed"
xdotool windowfocus --sync "$box"
xdotool key Return

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^input MAC$' | head -n 1) \
  || fail "the main window did not appear after the error box"
echo "ok: the main window appeared"
[[ $(xdotool search --onlyvisible --name '^macformatter$' | wc -l) -eq 0 ]] || fail "a second error box appeared"

/usr/bin/python3 "$here/close_window.py" "$window"
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "exit code $status after closing the window"
echo "end-to-end: all checks passed"
