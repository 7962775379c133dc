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

# The man page: every command's form as the usage text (made from the
# command table) gives it, and the tool and version in its footer.
manual="$(MANWIDTH=300 man -l "$man_page" 2>/dev/null)"
while read -r form; do
  [[ $manual == *"trntool $form"* ]] || { echo "FAIL: the man page does not read: trntool $form"; failures=$((failures + 1)); }
done < <("$trntool" --help | sed -n '/^Commands:/,/^  --help/p' | grep -E '^  [a-z]' | sed 's/^  //')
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
# import --add makes the catalogue of it, msgfmt accepts its export. The
# template carries the English texts as msgids and the idents as contexts.
grep -q '^msgid "TTranslationFile.SetIdent: There are no duplicate idents allowed' "$template" \
  || { echo "FAIL: the template has no English text as msgid"; failures=$((failures + 1)); }
msgfmt --check -o /dev/null "$template" 2>/dev/null || { echo "FAIL: msgfmt refused the template"; failures=$((failures + 1)); }
msginit --no-translator -l de -i "$template" -o lib-de.po 2>/dev/null
awk '/^msgctxt "TTranslationFile.SetIdent-NoDuplicatesAllowed-/ { hit = 1 }
     hit && /^msgstr ""$/ { print "msgstr \"Keine doppelten Idents: %s\""; hit = 0; next } { print }' \
  lib-de.po >lib-de.new && mv lib-de.new lib-de.po
expect 0 "1 translation changed" "$trntool" import lib.trn lib-de.po --lang DE --add
expect 0 "Keine doppelten Idents" "$trntool" list lib.trn DE
# msgmerge brings the translation up to the catalogue's template; the merged
# file, with no X-Source-Language, imports by the English texts found.
"$trntool" export lib.trn --template --source EN >lib.pot
msgmerge --quiet --no-wrap --update lib-de.po lib.pot || { echo "FAIL: msgmerge refused the template"; failures=$((failures + 1)); }
msgfmt --check -o /dev/null lib-de.po 2>/dev/null || { echo "FAIL: msgfmt refused the merged file"; failures=$((failures + 1)); }
sed -i '/^"X-Source-Language: /d' lib-de.po
expect 0 "msgids read as the EN texts, which" "$trntool" import lib.trn lib-de.po --lang DE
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

# The files read beside the catalogue get the catalogue's checks: a FIFO
# answers at once, a device and a huge sparse file are named, not read.
"$trntool" set checked.trn Ok DE Gut >/dev/null
rm checked.trn.sources && mkfifo checked.trn.sources
expect 1 "checked.trn.sources is not a regular file" "$trntool" export checked.trn --lang DE
expect 1 "checked.trn.sources is not a regular file" "$trntool" remove checked.trn Ok DE
rm checked.trn.sources
truncate -s 100G checked.trn.sources
expect 1 "checked.trn.sources is larger than 2 GiB" "$trntool" import checked.trn de.po --lang DE
rm checked.trn.sources
mkfifo fifo.po
expect 1 "fifo.po is not a regular file" "$trntool" import checked.trn fifo.po --lang DE
expect 1 "/dev/zero is not a regular file" "$trntool" import checked.trn /dev/zero --lang DE
truncate -s 100G huge.po
expect 1 "huge.po is larger than 2 GiB" "$trntool" import checked.trn huge.po --lang DE
rm -f fifo.po huge.po

# Concurrent edits: each either saves or says the catalogue is in use.
for i in $(seq 1 12); do "$trntool" set busy.trn "Ident$i" EN "Text $i" >"busy.$i" 2>&1 & done
wait
for i in $(seq 1 12); do
  if [[ -s busy.$i ]] && ! grep -q "busy.trn is in use by another program" "busy.$i"; then
    echo "FAIL: a concurrent set said: $(cat "busy.$i")"
    failures=$((failures + 1))
  fi
done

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
