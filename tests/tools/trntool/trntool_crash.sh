#!/usr/bin/env bash
# A catalogue and its sources stay one through kills and a full disk: an
# import killed at random moments (kill -9), and imports on a small file
# system that fills at each step of the save. After each, check either
# finds nothing or names what repair settles, and then every translation
# that the catalogue holds has the translator comment it came with (its
# record, never an older one's).
#   trntool_crash.sh PATH_TO_TRNTOOL [KILLS]
# Exit 77 (skipped) where no small file system can be made without root
# (unshare of a user and mount namespace is not allowed).
set -u
trntool="$(realpath "$1")"
kills="${2:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# make_po ROUND COUNT: a German PO file without X-Source-Language whose
# msgids are the English texts, each message with a comment naming its round.
make_po() {
  local round=$1 count=$2
  printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: de\\n"\n'
  awk -v round="$round" -v count="$count" 'BEGIN {
    for (i = 0; i < count; i++)
      printf "\n# round %d\nmsgctxt \"Ident%05d\"\nmsgid \"Text %d\"\nmsgstr \"Round %d text %d\"\n", round, i, i, round, i
  }'
}

# make_catalogue DIR COUNT: DIR/app.trn with the English texts.
make_catalogue() {
  local dir=$1 count=$2
  { printf 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: en\\n"\n'
    awk -v count="$count" 'BEGIN { for (i = 0; i < count; i++) printf "\nmsgctxt \"Ident%05d\"\nmsgid \"Ident%05d\"\nmsgstr \"Text %d\"\n", i, i, i }'
  } >"$dir/en.po"
  "$trntool" import "$dir/app.trn" "$dir/en.po" --lang EN --add >/dev/null
}

# consistent DIR LABEL: check, repair where check names something, check
# again; then every German translation carries the comment of its own round.
consistent() {
  local dir=$1 label=$2 report
  if ! report="$("$trntool" check "$dir/app.trn" 2>&1)"; then
    repairs=$((repairs + 1))
    "$trntool" repair "$dir/app.trn" >/dev/null 2>&1 || fail "$label: repair failed after: $report"
    "$trntool" check "$dir/app.trn" >/dev/null 2>&1 || fail "$label: check after repair: $("$trntool" check "$dir/app.trn" 2>&1)"
  fi
  "$trntool" export "$dir/app.trn" --lang DE --source EN 2>"$dir/export.err" | awk -v label="$label" '
    /^# round / { comment = $3; next }
    /^msgstr "Round / { round = $3
      if (comment != round && bad++ < 3) printf "%s: the translation of round %s has the comment of round \"%s\"\n", label, round, comment }
    /^$/ { comment = "" }
    END { exit bad > 0 }' || fail "$label: translations without their own records"
  grep -q "out of step\|cut off" "$dir/export.err" && fail "$label: export: $(cat "$dir/export.err")"
}

# --- kill -9 at random moments ------------------------------------------------
count=3000
mkdir "$work/kill"
make_catalogue "$work/kill" "$count"
for ((round = 1; round <= kills; round++)); do make_po "$round" "$count" >"$work/kill/de.$round.po"; done
start=$(date +%s%N)
"$trntool" import "$work/kill/app.trn" "$work/kill/de.1.po" --lang DE >/dev/null
duration_us=$((($(date +%s%N) - start) / 1000))
repairs=0
for ((round = 2; round <= kills; round++)); do
  "$trntool" import "$work/kill/app.trn" "$work/kill/de.$round.po" --lang DE >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '0.%06d' $((RANDOM * RANDOM % (duration_us + 1))))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  consistent "$work/kill" "kill in round $round"
done
"$trntool" import "$work/kill/app.trn" "$work/kill/de.$kills.po" --lang DE >/dev/null || fail "the last import failed"
consistent "$work/kill" "after the kills"
leftovers="$(find "$work/kill" -name '.*.tmp' -o -name '*.pending')"
[[ -z $leftovers ]] || fail "left behind after a later save: $leftovers"
echo "kills: $((kills - 1)) at random moments of a ${duration_us} us import; $repairs left a state that repair settled"

# --- a full disk at each step of the save -------------------------------------
# Inside a user and mount namespace: a tmpfs of 2 MiB, filled up to a given
# number of free bytes before an import.
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "cannot test a full disk: unshare of a user and mount namespace is not allowed here"
  ((failures == 0)) && exit 77
  exit 1
fi
count=2000
mkdir "$work/disk"
make_catalogue "$work/disk" "$count"
make_po 1 "$count" >"$work/disk/de.1.po"
make_po 2 "$count" >"$work/disk/de.2.po"
"$trntool" import "$work/disk/app.trn" "$work/disk/de.1.po" --lang DE >/dev/null
catalogue_bytes=$(stat -c %s "$work/disk/app.trn")
sources_bytes=$(stat -c %s "$work/disk/app.trn.sources")
export trntool work catalogue_bytes sources_bytes
unshare --user --map-root-user --mount bash -c '
  set -u
  failures=0
  fs="$work/fs"
  mkdir -p "$fs"
  mount -t tmpfs -o size=4m tmpfs "$fs" || exit 77
  # free_after STEP: a fresh copy of the pair, the disk filled so that the
  # save fails in STEP (sources: the side record; catalogue: its new file).
  for step in sources catalogue; do
    rm -rf "$fs"/*
    mkdir "$fs/cat"
    cp -p "$work/disk/app.trn" "$work/disk/app.trn.sources" "$fs/cat/"
    free=$(( $(stat -f -c "%a * %S" "$fs") ))
    if [[ $step == sources ]]; then room=$((sources_bytes / 2)); else room=$((sources_bytes + catalogue_bytes / 2)); fi
    head -c $((free - room)) /dev/zero >"$fs/filler" 2>/dev/null
    before="$(md5sum "$fs/cat/app.trn" "$fs/cat/app.trn.sources")"
    if output="$("$trntool" import "$fs/cat/app.trn" "$work/disk/de.2.po" --lang DE 2>&1)"; then
      echo "FAIL: full disk in the $step step: the import succeeded"; failures=$((failures + 1))
    elif [[ $output == *"No space left on device"* ]]; then
      echo "full disk in the $step step: refused: ${output##*trntool: }"
    else
      echo "FAIL: full disk in the $step step: no clear message: $output"; failures=$((failures + 1))
    fi
    [[ "$(md5sum "$fs/cat/app.trn" "$fs/cat/app.trn.sources")" == "$before" ]] ||
      { echo "FAIL: full disk in the $step step changed the pair"; failures=$((failures + 1)); }
    "$trntool" check "$fs/cat/app.trn" >/dev/null 2>&1 ||
      { echo "FAIL: full disk in the $step step: $("$trntool" check "$fs/cat/app.trn" 2>&1)"; failures=$((failures + 1)); }
    leftovers="$(find "$fs/cat" -name ".*.tmp" -o -name "*.pending")"
    [[ -z $leftovers ]] || { echo "FAIL: full disk in the $step step left $leftovers"; failures=$((failures + 1)); }
    rm -f "$fs/filler"
    "$trntool" import "$fs/cat/app.trn" "$work/disk/de.2.po" --lang DE >/dev/null ||
      { echo "FAIL: the import after the full disk in the $step step failed"; failures=$((failures + 1)); }
  done
  exit $((failures > 0))
'
status=$?
((status == 77)) && { echo "cannot test a full disk: no tmpfs in the namespace"; ((failures == 0)) && exit 77; }
((status == 0)) || failures=$((failures + 1))

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
