#!/usr/bin/env bash
# macfmt as a streaming filter run many at a time, as xargs -P, Hadoop
# streaming or Spark's RDD.pipe run it: a log split into files by lines and
# filtered by parallel processes gives, put back together, the very bytes one
# run gives; and one key file gives the same pseudonyms in every process.
#   macfmt_pipeline.sh MACFMT TEST_DATA_DIR
set -euo pipefail
macfmt=${1:?usage: macfmt_pipeline.sh MACFMT TEST_DATA_DIR}
data=${2:?usage: macfmt_pipeline.sh MACFMT TEST_DATA_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The extraction corpus four times over (some 6,000 lines of 30 sources).
for _ in 1 2 3 4; do cat "$data/corpus/corpus.txt"; done >"$work/log"
"$macfmt" --new-key "$work/key"

modes=(
  "-x"
  "-x -f DASH"
  "-x -o --json"
  "--pseudonymise $work/key"
  "--pseudonymise $work/key --keep-vendor"
  "--annotate --registry $data/vendors"
)
for mode in "${modes[@]}"; do
  rm -rf "$work/parts" && mkdir "$work/parts"
  # shellcheck disable=SC2086 # the mode is a list of words
  "$macfmt" $mode -i "$work/log" >"$work/whole" 2>/dev/null || true
  split -n l/7 -d "$work/log" "$work/parts/part."
  # shellcheck disable=SC2016 # $1 and $2 are the inner shell's
  find "$work/parts" -name 'part.*' -print0 |
    xargs -0 -P 4 -n 1 sh -c '"$0" $1 -i "$2" >"$2.out" 2>/dev/null || true' "$macfmt" "$mode"
  cat "$work"/parts/part.*.out >"$work/joined"
  # GNU parallel cuts standard input at line breaks and keeps the order.
  # (Pseudonyms: a block on a pipe knows the addresses from their first
  # sighting in it on, one run over the file knows them all.)
  if command -v parallel >/dev/null && [[ $mode != *--json* && $mode != *--pseudonymise* ]]; then
    # shellcheck disable=SC2086 # the mode is a list of words
    parallel --will-cite --pipe -k --block 40k -j 4 "$macfmt" $mode <"$work/log" >"$work/parallel" 2>/dev/null ||
      fail "$mode: GNU parallel --pipe -k gave status $?"
    cmp -s "$work/whole" "$work/parallel" || fail "$mode: GNU parallel's output differs from one run"
  fi
  # JSON records carry their source and line, which differ per part.
  if [[ $mode == *--json* ]]; then
    sed -E 's/^\{"source":"[^"]*","line":[0-9]+,/{/' "$work/whole" >"$work/whole.cut"
    sed -E 's/^\{"source":"[^"]*","line":[0-9]+,/{/' "$work/joined" >"$work/joined.cut"
    cmp -s "$work/whole.cut" "$work/joined.cut" || fail "$mode: the parts' records differ from one run's"
  else
    cmp -s "$work/whole" "$work/joined" || fail "$mode: the parts put together differ from one run"
  fi
  [[ -s $work/whole ]] || fail "$mode: no output"
done

# The pseudonyms differ from the addresses, and another key gives others.
"$macfmt" --new-key "$work/other.key"
a=$("$macfmt" --pseudonymise "$work/key" 00:0c:29:0c:47:d5)
b=$("$macfmt" --pseudonymise "$work/key" 00:0c:29:0c:47:d5)
c=$("$macfmt" --pseudonymise "$work/other.key" 00:0c:29:0c:47:d5)
[[ $a == "$b" && $a != 00:0c:29:0c:47:d5 && $a != "$c" ]] || fail "pseudonyms: $a, $b, $c"
echo "ok: ${#modes[@]} modes, the log in 7 parts over 4 processes"
