#!/usr/bin/env bash
# The trntool binary end to end: exit statuses and messages, a catalogue
# locked by another process, and PO files through pipes.
#   trntool_cli.sh PATH_TO_TRNTOOL VERSION MAN_PAGE MESSAGES_TEMPLATE
set -u
trntool="$(realpath "$1")"
version="$2"
man_page="$(realpath "$3")"
template="$(realpath "$4")"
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
expect 0 "trntool $version" "$trntool" --version

# The man page: the options as written, and the tool and version in its footer.
manual="$(MANWIDTH=200 man -l "$man_page" 2>/dev/null)"
for text in "export FILE --lang LANG [--source LANG]" "[--skip KINDS] [--force] [--add]" \
  "set FILE IDENT LANG TEXT [--force]"; do
  [[ $manual == *"$text"* ]] || { echo "FAIL: the man page does not read: $text"; failures=$((failures + 1)); }
done
[[ $(tail -n 1 <<<"$manual") == "trntool $version "* ]] \
  || { echo "FAIL: the man page's footer: $(tail -n 1 <<<"$manual")"; failures=$((failures + 1)); }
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

# A translation from the installed template: msginit makes the PO file,
# import --add makes the catalogue of it, msgfmt accepts its export.
msginit --no-translator -l de -i "$template" -o lib-de.po 2>/dev/null
awk '/^msgctxt "TTranslationFile.SetIdent-NoDuplicatesAllowed-/ { hit = 1 }
     hit && /^msgstr ""$/ { print "msgstr \"Keine doppelten Idents: %s\""; hit = 0; next } { print }' \
  lib-de.po >lib-de.new && mv lib-de.new lib-de.po
expect 0 "1 translation changed" "$trntool" import lib.trn lib-de.po --lang DE --add
expect 0 "Keine doppelten Idents" "$trntool" list lib.trn DE
if ! "$trntool" export lib.trn --lang DE | msgfmt --check -o /dev/null -; then
  echo "FAIL: msgfmt refused the export of the catalogue made from the template"
  failures=$((failures + 1))
fi

# A damaged catalogue: check finds it, edits refuse it, repair mends a copy.
printf '\377\377\377\377garbage' >>app.trn
expect 1 "damaged record" "$trntool" check app.trn
expect 1 "has 1 problem and is left as it is" "$trntool" set app.trn Ok EN x
expect 0 "2 entries written" "$trntool" repair app.trn -o mended.trn
expect 0 "2 entries, no problems" "$trntool" check mended.trn

# File names are bytes: an argument that is not text in the locale's
# encoding is refused, never taken for the file that its U+FFFD spelling names.
expect 0 "" "$trntool" set $'caf\xef\xbf\xbd.trn' Ok EN other
expect 1 'argument 2 ("caf\xe9.trn") is not text' "$trntool" list $'caf\xe9.trn'
expect 1 "is not text in the locale's encoding" "$trntool" repair app.trn -o $'caf\xfe.trn'
expect 0 "other" "$trntool" get $'caf\xef\xbf\xbd.trn' Ok EN
[[ ! -e $'caf\xfe.trn' ]] ||
  { echo "FAIL: a file was written under a name that is not text"; failures=$((failures + 1)); }

# The catalogue compares idents by the locale's collation, which passes over
# control characters and soft hyphens: an ident that differs from a present
# one by them is refused unless --force; letter case alone finds the present one.
in_locale=(env LC_ALL=en_US.UTF-8 "$trntool")
expect 0 "" "${in_locale[@]}" set idents.trn ab EN first
expect 1 'is found as the present ident "ab"' "${in_locale[@]}" set idents.trn $'a\x01b' EN second
expect 1 'is found as the present ident "ab"' "${in_locale[@]}" set idents.trn $'a\xc2\xadb' EN second
expect 0 "" "${in_locale[@]}" set idents.trn AB EN upper
expect 0 "upper" "${in_locale[@]}" get idents.trn ab EN
expect 0 "" "${in_locale[@]}" set idents.trn $'a\x01b' EN forced --force
expect 0 "forced" "${in_locale[@]}" get idents.trn ab EN

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
