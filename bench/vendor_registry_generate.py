#!/usr/bin/env python3
"""Writes the four IEEE registry files (oui.csv, mam.csv, oui36.csv, iab.csv)
into a folder, each filled with rows in random order up to a size, so that
building the vendor index can be measured on the largest registry the
program takes.

    vendor_registry_generate.py FOLDER [MIB_PER_FILE] [SEED]

MIB_PER_FILE defaults to just under the 64 MiB a registry file may hold.
"""
import os
import random
import sys

HEADER = "Registry,Assignment,Organization Name,Organization Address\n"
FILES = [("oui.csv", "MA-L", 6), ("mam.csv", "MA-M", 7), ("oui36.csv", "MA-S", 9), ("iab.csv", "IAB", 9)]
WORDS = ["Signal", "Telemetry", "Northern", "Systems", "Instruments", "Networks", "Avionics", "Harbour",
         "Quill", "Ink", "Co.", "GmbH", "Ltd", "s.r.o.", "Inc.", "Electronics", "Fernwald", "Marlin"]


def organisation(rng):
    name = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 5)))
    # Some names as the registry quotes them: with commas and doubled quotes.
    if rng.random() < 0.1:
        return '"' + name.replace(" ", ", ", 1) + ' ""Holding"""'
    return name


def main():
    folder = sys.argv[1]
    size = int(float(sys.argv[2]) * 1024 * 1024) if len(sys.argv) > 2 else 64 * 1024 * 1024 - 4096
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(folder, exist_ok=True)
    for name, registry, digits in FILES:
        limit = 16 ** digits
        written = len(HEADER)
        rows = [HEADER]
        while True:
            row = "%s,%0*X,%s,%d Quarry Road Springfield %05d\n" % (
                registry, digits, rng.randrange(limit), organisation(rng), rng.randint(1, 999), rng.randint(0, 99999))
            if written + len(row) > size:
                break
            rows.append(row)
            written += len(row)
        with open(os.path.join(folder, name), "w", encoding="ascii", newline="") as out:
            out.write("".join(rows))


if __name__ == "__main__":
    main()
