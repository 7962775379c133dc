#!/usr/bin/python3
"""The Python module tarnwick_mac against python3-netaddr, same addresses, same run.

    bench/python_vs_netaddr.py [BUILD_DIR] [ROUNDS] [SIZES]

Answers first: for one address inside every block of the installed IEEE
registry (/usr/share/ieee-data: MA-L, MA-M, MA-S, IAB), the organisation
that the registry file names, against what each module answers. The truth
is read here from the CSV files with Python's csv module.

Then vendor look-ups, SIZES look-ups (default 10,000,100,000,1,000,000) of
addresses inside the registry's blocks (one in four random), each side in
a fresh Debian python3 process of its own, alternating which goes first,
ROUNDS rounds (default 5). Each process makes its address objects first (as
netaddr's users make EUI objects), does a warm-up pass over 1,000 and times
one pass in CPU time: address.vendor for ours, eui.oui.registration().org
(NotRegisteredError and the failures of its stale index as no vendor) for
netaddr; and ours in bulk, tarnwick_mac.vendors(list). Also a fresh process
that imports the module and looks up one address (wall time).

Prints medians with min and max, and the ratio netaddr / ours (above 1:
ours is faster), per pair of runs too. The machine may be shared: CPU time
is measured, and the pairs alternate.
"""
import csv
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the tree for the modules below
sys.path.insert(0, os.path.join(ROOT, "bench"))
from bench_arguments import build_and_rounds  # noqa: E402

BUILD, ROUNDS = build_and_rounds(5)
SIZES = [int(s) for s in sys.argv[3].split(",")] if len(sys.argv) > 3 else [10000, 100000, 1000000]
PYTHON = "/usr/bin/python3"  # Debian's, with python3-netaddr
PACKAGE = os.path.join(BUILD, "bindings", "python")
REGISTRY = "/usr/share/ieee-data"
FILES = ("oui.csv", "mam.csv", "oui36.csv", "iab.csv")

# One side's timed pass: PASS ADDRESS_FILE COUNT -> CPU seconds.
OURS_PASS = r"""
import sys, time, tarnwick_mac
mode, path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(path).read().split()
addresses = [tarnwick_mac.MacAddress(lines[i % len(lines)]) for i in range(count)]
for address in addresses[:1000]:
    address.vendor
start = time.process_time()
if mode == "bulk":
    tarnwick_mac.vendors(addresses)
else:
    for address in addresses:
        address.vendor
print(time.process_time() - start)
"""

NETADDR_PASS = r"""
import sys, time
from netaddr import EUI, NotRegisteredError
path, count = sys.argv[2], int(sys.argv[3])
lines = open(path).read().split()
addresses = [EUI(lines[i % len(lines)]) for i in range(count)]
def vendor(eui):
    try:
        return eui.oui.registration().org
    except NotRegisteredError:
        return None
    except (IndexError, ValueError):  # records that its stale index no longer finds
        return None
for eui in addresses[:1000]:
    vendor(eui)
start = time.process_time()
for eui in addresses:
    vendor(eui)
print(time.process_time() - start)
"""

# Answers for one address per block: ADDRESS_FILE -> one line each.
OURS_ANSWERS = r"""
import sys, tarnwick_mac
tarnwick_mac.use_registry(sys.argv[2])  # the files the answers are checked against, not the newest list
for line in open(sys.argv[1]).read().split():
    print(tarnwick_mac.MacAddress(line).vendor or "")
"""

NETADDR_ANSWERS = r"""
import sys
from netaddr import EUI, NotRegisteredError
for line in open(sys.argv[1]).read().split():
    eui = EUI(line)
    try:
        org = eui.oui.registration().org
        if len(line) and eui.is_iab():
            org = eui.iab.registration().org
    except Exception:
        org = ""
    print(org)
"""

ONE = {
    "ours": "import tarnwick_mac; print(tarnwick_mac.MacAddress('70:b3:d5:f2:f0:11').vendor)",
    "netaddr": "from netaddr import EUI\ntry: print(EUI('70:b3:d5:f2:f0:11').oui.registration().org)\n"
               "except Exception as e: print(type(e).__name__)",
}


def registry_blocks():
    """(prefix value, bits, registry, organisation) of every block, the first of a prefix kept."""
    bits = {"MA-L": 24, "MA-M": 28, "MA-S": 36, "IAB": 36}
    seen, blocks = set(), []
    for name in FILES:
        path = os.path.join(REGISTRY, name)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", newline="") as file:
            for row in csv.reader(file):
                if len(row) < 3 or row[0] not in bits or len(row[1]) != bits[row[0]] // 4:
                    continue
                key = (int(row[1], 16), bits[row[0]])
                if key not in seen:
                    seen.add(key)
                    blocks.append((key[0], key[1], row[0], row[2].strip()))
    return blocks


def text(value):
    return ":".join("%02x" % (value >> shift & 0xFF) for shift in range(40, -8, -8))


def expected_vendor(blocks_by_key, value):
    """The longest prefix that holds value, as the registry's rules say: a block it lists is named whatever
    its bits; at one length the block of the address's own bits before its unicast twin's."""
    for bits in (36, 28, 24):
        for bits_of in (value, value & ~(1 << 40)):
            block = blocks_by_key.get((bits_of >> (48 - bits), bits))
            if block:
                return block
    return ""


def env():
    return dict(os.environ, PYTHONPATH=PACKAGE, PYTHONDONTWRITEBYTECODE="1")


def run(script, *args):
    return subprocess.run([PYTHON, "-c", script, *args], env=env(), check=True, capture_output=True,
                          text=True).stdout


def median_line(name, values, unit, scale=1.0):
    values = [v * scale for v in values]
    return "%-36s %10.3f %s  (min %.3f, max %.3f)" % (name, statistics.median(values), unit, min(values),
                                                      max(values))


def ratio_line(name, ours, theirs):
    pairs = [t / max(o, 1e-6) for o, t in zip(ours, theirs)]
    return "%-36s %9.1fx  (pairs: min %.1fx, max %.1fx)" % (
        name, statistics.median(theirs) / max(statistics.median(ours), 1e-6), min(pairs), max(pairs))


def answers(work, blocks):
    blocks_by_key = {(prefix, bits): org for prefix, bits, _, org in blocks}
    generator = random.Random(7)
    path = os.path.join(work, "one-per-block")
    values = [prefix << (48 - bits) | generator.getrandbits(48 - bits) for prefix, bits, _, _ in blocks]
    # A group address that no block lists is its unicast twin's.
    values = [v | (1 << 40) if i % 10 == 0 else v for i, v in enumerate(values)]
    with open(path, "w") as out:
        out.write("\n".join(text(v) for v in values) + "\n")
    truth = [expected_vendor(blocks_by_key, v) for v in values]
    by_registry = {}
    for name, script in (("ours", OURS_ANSWERS), ("netaddr", NETADDR_ANSWERS)):
        got = run(script, path, REGISTRY).split("\n")[:len(values)]
        for (prefix, bits, registry, _), want, have in zip(blocks, truth, got):
            counts = by_registry.setdefault((name, registry), [0, 0])
            counts[0] += 1
            counts[1] += have.strip() != want
    print("Answers: one address in each of the %d blocks of %s (one in ten with the group bit set)"
          % (len(blocks), REGISTRY))
    for name in ("ours", "netaddr"):
        wrong = sum(c[1] for (n, _), c in by_registry.items() if n == name)
        detail = ", ".join("%s %d of %d" % (r, c[1], c[0]) for (n, r), c in sorted(by_registry.items()) if n == name)
        print("  %-8s wrong for %6d blocks (%s)" % (name, wrong, detail))
    sample = "b8:27:eb:00:00:01"
    print("  %s: registry %r, ours %r, netaddr %r" % (
        sample, expected_vendor(blocks_by_key, int(sample.replace(":", ""), 16)),
        run(OURS_ANSWERS, write(work, "sample", sample), REGISTRY).strip(),
        run(NETADDR_ANSWERS, write(work, "sample", sample)).strip()))
    return sum(c[1] for (n, _), c in by_registry.items() if n == "ours")


def write(work, name, content):
    path = os.path.join(work, name)
    with open(path, "w") as out:
        out.write(content + "\n")
    return path


def lookups(work, blocks):
    generator = random.Random(42)
    path = os.path.join(work, "addresses")
    with open(path, "w") as out:
        for i in range(100000):
            if i % 4 == 0:
                value = generator.getrandbits(48) & ~(3 << 40)
            else:
                prefix, bits, _, _ = generator.choice(blocks)
                value = prefix << (48 - bits) | generator.getrandbits(48 - bits)
            out.write(text(value) + "\n")
    print("Vendor look-ups, CPU seconds for the pass (%d rounds, fresh processes, alternating)" % ROUNDS)
    for count in SIZES:
        ours, bulk, theirs = [], [], []
        for round_number in range(ROUNDS):
            sides = [(ours, OURS_PASS, "each"), (bulk, OURS_PASS, "bulk"), (theirs, NETADDR_PASS, "each")]
            for times, script, mode in (sides if round_number % 2 == 0 else sides[::-1]):
                times.append(float(run(script, mode, path, str(count))))
        print("  %d look-ups" % count)
        print("    " + median_line("ours: address.vendor", ours, "s"))
        print("    " + median_line("ours: tarnwick_mac.vendors(list)", bulk, "s"))
        print("    " + median_line("netaddr: eui.oui.registration().org", theirs, "s"))
        print("    " + ratio_line("ratio netaddr / ours", ours, theirs))
        print("    " + ratio_line("ratio netaddr / ours in bulk", bulk, theirs))


def fresh():
    print("Fresh process: import and one look-up, ms wall and CPU (%d rounds, alternating)" % ROUNDS)
    walls = {"ours": [], "netaddr": []}
    cpus = {"ours": [], "netaddr": []}
    for round_number in range(ROUNDS):
        for name in (("ours", "netaddr") if round_number % 2 == 0 else ("netaddr", "ours")):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            run(ONE[name])
            walls[name].append((time.perf_counter() - start) * 1e3)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpus[name].append((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1e3)
    for name in ("ours", "netaddr"):
        print("    " + median_line(name + " (%s)" % run(ONE[name]).strip(), walls[name], "ms"))
        print("    " + median_line(name + " cpu", cpus[name], "ms"))
    print("    " + ratio_line("ratio netaddr / ours", walls["ours"], walls["netaddr"]))


def main():
    # Exit status 77: the module, the peer or the data is missing; nothing was measured.
    if subprocess.run([PYTHON, "-c", "import tarnwick_mac"], env=env(), capture_output=True).returncode:
        print("cannot run: no tarnwick_mac module in %s (pybind11-dev, python3-dev)" % PACKAGE, file=sys.stderr)
        sys.exit(77)
    if subprocess.run([PYTHON, "-c", "import netaddr"], capture_output=True).returncode:
        print("cannot run: the peer needs %s with netaddr (Debian package python3-netaddr)" % PYTHON, file=sys.stderr)
        sys.exit(77)
    if not os.path.exists(os.path.join(REGISTRY, "oui.csv")):
        print("cannot run: no vendor registry in %s (Debian package ieee-data)" % REGISTRY, file=sys.stderr)
        sys.exit(77)
    with tempfile.TemporaryDirectory() as work:
        blocks = registry_blocks()
        wrong = answers(work, blocks)
        lookups(work, blocks)
        fresh()
    if wrong:
        sys.exit("ours answered %d blocks otherwise than the registry" % wrong)


if __name__ == "__main__":
    main()
