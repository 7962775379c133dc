#!/usr/bin/env bash
# The trntool binary end to end: exit statuses and messages, a catalogue
# locked by another process, and PO files through pipes.
#   trntool_cli.sh PATH_TO_TRNTOOL
set -u
trntool="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

# expect STATUS TEXT COMMAND...: the command exits with STATUS and its
# output (standard output and error together) contains TEXT.
expect() {
  local status="$1" text="$2"
  shift 2
  local output actual
  output="$(timeout 20 "$@" 2>&1)"
  actual=$?
  if [[ $actual != "$status" || $output != *"$text"* ]]; then
    echo "FAIL: $* -> exit $actual (expected $status), output:"
    echo "$output"
    echo "expected to contain: $text"
    failures=$((failures + 1))
  fi
}

expect 2 "Usage: trntool" "$trntool"
expect 0 "Usage: trntool" "$trntool" --help
expect 2 "unknown command" "$trntool" frob app.trn
expect 2 "wrong number of arguments" "$trntool" set app.trn Ok
expect 1 "app.trn: no such file" "$trntool" list app.trn
expect 0 "" "$trntool" set app.trn Ok EN Okay
expect 0 "" "$trntool" set app.trn Greeting DE "Grüße"
expect 0 "Grüße" "$trntool" get app.trn greeting DE
expect 1 "no ident \"Nope\"" "$trntool" get app.trn Nope
expect 0 "2 entries, no problems" "$trntool" check app.trn

# Another process holds the catalogue without sharing (this shell, through
# flock on a descriptor of its own): every command says so at once.
exec 9<>app.trn
flock --exclusive 9
expect 1 "app.trn is in use by another program" "$trntool" set app.trn Ok DE Gut
expect 1 "app.trn is in use by another program" "$trntool" list app.trn
exec 9>&-
expect 0 "" "$trntool" set app.trn Ok DE Gut

# A shared holder (a reader) lets readers in and keeps writers out.
exec 9<app.trn
flock --shared 9
expect 0 "Ok" "$trntool" list app.trn
expect 1 "app.trn is in use by another program" "$trntool" remove app.trn Ok
exec 9>&-

# PO files through pipes: msgfmt accepts the export, import reads standard input.
if ! "$trntool" export app.trn --lang DE --source EN | msgfmt --check -o /dev/null -; then
  echo "FAIL: msgfmt refused the export"
  failures=$((failures + 1))
fi
"$trntool" export app.trn --lang DE >de.po
sed -i 's/^msgstr "Gut"$/msgstr "Sehr gut"/' de.po
expect 0 "1 translation changed" sh -c "\"$trntool\" import app.trn - --lang DE <de.po"
expect 0 "Sehr gut" "$trntool" get app.trn Ok DE
expect 1 "holds language de, not FR" "$trntool" import app.trn de.po --lang FR

# A damaged catalogue: check finds it, edits refuse it, repair mends a copy.
printf '\377\377\377\377garbage' >>app.trn
expect 1 "damaged record" "$trntool" check app.trn
expect 1 "has 1 problem and is left as it is" "$trntool" set app.trn Ok EN x
expect 0 "2 entries written" "$trntool" repair app.trn -o mended.trn
expect 0 "2 entries, no problems" "$trntool" check mended.trn

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
