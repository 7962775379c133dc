#!/usr/bin/env python3
"""Precision and recall of an address finder on the extraction corpus.

  macfmt_corpus_score.py EXPECTED NAME < FOUND

EXPECTED is tests/data/corpus/expected.txt; FOUND holds one found address a
line as "LINE:TEXT" (what grep -no and rg -no print; LINE counts from 1).
A found text is read as six groups of one or two digits split by ":" or "-",
three of four split by "." or "-", or two of six; anything else it found is
a false positive. Prints one line: NAME, true and false positives, misses,
precision and recall in percent."""
import re
import sys
from collections import Counter


def normal(text):
    groups = re.split(r"[:.\-]", text.strip().lower())
    if len(groups) == 6 and all(1 <= len(g) <= 2 for g in groups):
        return ":".join(g.zfill(2) for g in groups)
    if (len(groups) == 3 and all(len(g) == 4 for g in groups)) or (len(groups) == 2 and all(len(g) == 6 for g in groups)):
        h = "".join(groups)
        return ":".join(h[i:i + 2] for i in range(0, 12, 2))
    return None


expected = {}
with open(sys.argv[1]) as f:
    for number, line in enumerate(f, 1):
        expected[number] = Counter(line.split())
found = {}
for line in sys.stdin:
    number, _, text = line.rstrip("\n").partition(":")
    found.setdefault(int(number), Counter())[normal(text) or "?" + text] += 1
tp = fp = fn = 0
for number, want in expected.items():
    got = found.get(number, Counter())
    hit = sum((want & got).values())
    tp += hit
    fn += sum(want.values()) - hit
    fp += sum(got.values()) - hit
precision = 100.0 * tp / (tp + fp) if tp + fp else 100.0
recall = 100.0 * tp / (tp + fn) if tp + fn else 100.0
print(f"{sys.argv[2]:<28} found {tp}, false {fp}, missed {fn}: precision {precision:.1f}%, recall {recall:.1f}%")
