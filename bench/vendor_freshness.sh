#!/usr/bin/env bash
# The freshest vendor data on the machine: the MA-L, MA-M and MA-S blocks that
# Wireshark's manuf (libwireshark-data) lists beyond Debian's ieee-data, and
# how many of them macfmt --info answers "unknown" when it reads ieee-data
# alone (--registry) and when it takes the newest list of each registry (its
# default). One address of each block, fresh processes of one file each.
#   bench/vendor_freshness.sh MACFMT
# Exit status 77 when libwireshark-data or ieee-data is not installed.
set -euo pipefail
macfmt=${1:?usage: vendor_freshness.sh MACFMT}
manuf=/usr/share/wireshark/manuf
ieee=/usr/share/ieee-data
[[ -r $manuf && -r $ieee/oui.csv ]] || { echo "cannot run: needs libwireshark-data and ieee-data" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"

# One address in each block that manuf lists and ieee-data does not, by registry.
python3 - "$manuf" "$ieee" "$work" <<'PY'
import csv, os, sys
manuf, ieee, work = sys.argv[1:]
known = set()
for name, bits in (("oui.csv", 24), ("mam.csv", 28), ("oui36.csv", 36), ("iab.csv", 36)):
    with open(os.path.join(ieee, name), encoding="utf-8", newline="") as f:
        for row in csv.reader(f):
            if len(row) > 2 and len(row[1]) == bits // 4:
                known.add((int(row[1], 16), bits))
extra = {24: [], 28: [], 36: []}
for line in open(manuf, encoding="utf-8"):
    if line.startswith("#") or not line.strip():
        continue
    address = line.split("\t")[0]
    prefix, _, length = address.partition("/")
    digits = prefix.replace(":", "")
    bits = int(length) if length else 4 * len(digits)
    value = int(digits, 16) << (48 - 4 * len(digits))
    if bits not in extra or value >> 40 & 1:
        continue
    if (value >> (48 - bits), bits) not in known:
        extra[bits].append(value | 1)
for bits, values in extra.items():
    with open(os.path.join(work, "extra-%d" % bits), "w") as f:
        f.write("".join(":".join("%02x" % (v >> s & 0xFF) for s in range(40, -8, -8)) + "\n" for v in values))
PY

echo "== blocks in Wireshark's manuf ($(date -r "$manuf" +%F)) beyond ieee-data ($(date -r "$ieee/oui.csv" +%F)), one address each"
for bits in 24 28 36; do
  count=$(wc -l <"$work/extra-$bits")
  alone=$("$macfmt" --registry "$ieee" --info --csv -i "$work/extra-$bits" 2>/dev/null | awk -F, 'NR > 1 && $11 == ""' | wc -l)
  newest=$("$macfmt" --info --csv -i "$work/extra-$bits" 2>/dev/null | awk -F, 'NR > 1 && $11 == ""' | wc -l)
  printf '  /%s: %6d blocks; unknown with ieee-data alone %6d, with the newest data (default) %6d\n' \
    "$bits" "$count" "$alone" "$newest"
done
