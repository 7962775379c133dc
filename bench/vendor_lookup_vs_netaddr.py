#!/usr/bin/python3
"""Vendor lookups against python3-netaddr, same addresses, same run.

    bench/vendor_lookup_vs_netaddr.py [BUILD_DIR] [ROUNDS]

Warm lookups: for 100, 1,000 and 10,000 addresses (three in four inside
assigned MA-L blocks, the rest random), each round starts one process of
ours (vendor_lookup_bench --pass) and one of netaddr, alternating; each does
a warm-up pass and then one timed pass (the list repeated up to some
200,000 lookups for ours, 5,000 for netaddr), timed in CPU time (the machines
these run on are shared; wall time would mostly measure the others). netaddr is used as its users use it:
EUI objects made beforehand, then eui.oui.registration().org.

Fresh processes: one whole lookup as a command does it (wall and processor
time, alternating), `macfmt --info`
when it is built (else vendor_lookup_bench --one), against a python3 process
that imports netaddr and looks up the same address.

Bytes read: what one lookup reads of the registry and its index (strace
when it is there, else the process's own rchar count).

Prints medians with min and max, and the ratio netaddr / ours (above 1 is
faster), also per pair of runs.
"""
import json
import os
import random
import resource
import re
import shutil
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
OURS = os.path.join(BUILD, "bench", "vendor_lookup_bench")
MACFMT = os.path.join(BUILD, "tools", "macfmt", "macfmt")
PYTHON = "/usr/bin/python3"  # Debian's, where python3-netaddr is installed
REGISTRY = "/usr/share/ieee-data"

NETADDR_PASS = r"""
import sys, time
from netaddr import EUI, NotRegisteredError
addresses = [EUI(line.strip()) for line in open(sys.argv[1]) if line.strip()]
failures = 0
def vendor(eui):
    global failures
    try:
        return eui.oui.registration().org
    except NotRegisteredError:
        return None
    except (IndexError, ValueError):  # records its stale index no longer finds
        failures += 1
        return None
for eui in addresses:
    vendor(eui)
failures = 0
repeats = int(sys.argv[2])
start = time.process_time_ns()
for _ in range(repeats):
    for eui in addresses:
        vendor(eui)
print("%.1f" % ((time.process_time_ns() - start) / len(addresses) / repeats))
failures //= repeats
print(failures)
"""

NETADDR_ONE = r"""
import sys
from netaddr import EUI
try:
    print(EUI(sys.argv[1]).oui.registration().org)
except Exception as error:
    print("no vendor:", type(error).__name__)
"""


NETADDR_ANSWERS = r"""
import sys
from netaddr import EUI, NotRegisteredError
for line in open(sys.argv[1]):
    if not line.strip():
        continue
    try:
        print(EUI(line.strip()).oui.registration().org)
    except NotRegisteredError:
        print("-")
    except (IndexError, ValueError) as error:  # a record its stale index no longer finds
        print("! " + type(error).__name__)
"""


def answers(files, env):
    """Both answers for the same addresses, compared: a speed of wrong answers is no speed."""
    path = files[10000]
    print("Answers compared, %s addresses (1 in 4 random, the rest in MA-L prefixes)" % path.rsplit("-", 1)[1])
    ours = []
    listing = subprocess.run([MACFMT, "--info", "--json", "-i", path], env=env, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        record = json.loads(line)  # the fields of CSV: organisation and prefix_bits null without a vendor
        ours.append((record["organisation"], record["prefix_bits"]) if record["organisation"] is not None else None)
    theirs = subprocess.run([PYTHON, "-c", NETADDR_ANSWERS, path], env=env, check=True, capture_output=True,
                            text=True).stdout.splitlines()
    same = longer = differ = failed = 0
    examples = []
    addresses = [line.strip() for line in open(path) if line.strip()]
    for address, mine, peer in zip(addresses, ours, theirs):
        if peer.startswith("! "):
            failed += 1
        elif mine is None and peer == "-" or mine is not None and mine[0].strip() == peer.strip():
            same += 1
        elif mine is not None and mine[1] > 24:
            longer += 1  # netaddr knows 24-bit OUIs only; the registry's longer block names the holder
        else:
            differ += 1
            if len(examples) < 3:
                examples.append("%s: ours %r, netaddr %r" % (address, mine[0] if mine else None, peer))
    print("  same answer %d, ours a longer block (MA-M, MA-S, IAB; netaddr names the OUI's holder) %d, "
          "different %d, netaddr failed %d (of %d)" % (same, longer, differ, failed, len(theirs)))
    for example in examples:
        print("    e.g. " + example)
    if differ:
        print("  (a different answer: grep the address's first six digits in %s/oui.csv to see which holds)" % REGISTRY)


def median_line(name, values, unit):
    return "%-34s %10.1f %s  (min %.1f, max %.1f)" % (name, statistics.median(values), unit, min(values), max(values))


def ratio_line(ours, theirs):
    # A run too short to register counts as a microsecond.
    pairs = [t / max(o, 1e-3) for o, t in zip(ours, theirs)]
    return "%-34s %9.1fx  (pairs: min %.1fx, max %.1fx)" % (
        "ratio netaddr / ours", statistics.median(theirs) / max(statistics.median(ours), 1e-3), min(pairs), max(pairs))


def address_files(work):
    prefixes = []
    with open(os.path.join(REGISTRY, "oui.csv"), encoding="utf-8", errors="replace") as registry:
        for line in registry:
            if line.startswith("MA-L,"):
                prefixes.append(int(line.split(",")[1], 16))
    generator = random.Random(42)
    files = {}
    for count in (100, 1000, 10000):
        path = os.path.join(work, "addresses-%d" % count)
        with open(path, "w") as out:
            for i in range(count):
                value = generator.getrandbits(48) if i % 4 == 0 else \
                    generator.choice(prefixes) << 24 | generator.getrandbits(24)
                out.write(":".join("%02x" % (value >> shift & 0xFF) for shift in range(40, -8, -8)) + "\n")
        files[count] = path
    return files


def warm(files, env):
    print("Warm lookups, CPU ns per address (%d rounds, fresh index built before the first)" % ROUNDS)
    for count, path in files.items():
        ours, theirs, failures = [], [], 0
        for _ in range(ROUNDS):
            ours.append(float(subprocess.run([OURS, "--pass", path, "1", str(max(1, 200000 // count))], env=env, check=True,
                                             capture_output=True, text=True).stdout.split()[0]))
            lines = subprocess.run([PYTHON, "-c", NETADDR_PASS, path, str(max(1, 5000 // count))], env=env, check=True,
                                   capture_output=True, text=True).stdout.split()
            theirs.append(float(lines[0]))
            failures = int(lines[1])
        print("  %d addresses" % count)
        print("    " + median_line("ours", ours, "ns"))
        print("    " + median_line("netaddr", theirs, "ns"))
        print("    " + ratio_line(ours, theirs))
        if failures:
            print("    (netaddr failed on %d of them: its index does not match the installed data)" % failures)


def fresh(env):
    address = "70:b3:d5:f2:f0:11"
    command = [MACFMT, "--info", address] if os.path.exists(MACFMT) else [OURS, "--one", address]
    print("Fresh process, one lookup of %s, ms wall (%d rounds)" % (address, ROUNDS))
    print("  ours:    %s" % subprocess.run(command, env=env, capture_output=True, text=True).stdout.strip()
          .replace("\n", " | "))
    print("  netaddr: %s" % subprocess.run([PYTHON, "-c", NETADDR_ONE, address], env=env, capture_output=True,
                                           text=True).stdout.strip())
    ours, theirs, ours_cpu, theirs_cpu = [], [], [], []
    peer = [PYTHON, "-c", NETADDR_ONE, address]
    for round_number in range(ROUNDS):
        # The peer first in every other round.
        pairs = ((ours, ours_cpu, command), (theirs, theirs_cpu, peer))
        for wall, cpu, runner in (pairs if round_number % 2 == 0 else pairs[::-1]):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter_ns()
            subprocess.run(runner, env=env, check=True, stdout=subprocess.DEVNULL)
            wall.append((time.perf_counter_ns() - start) / 1e6)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu.append((after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1e3)
    name = os.path.basename(command[0]) + " " + command[1]
    print("    " + median_line(name, ours, "ms"))
    print("    " + median_line("python3 netaddr", theirs, "ms"))
    print("    " + ratio_line(ours, theirs))
    print("    " + median_line(name + " cpu", ours_cpu, "ms"))
    print("    " + median_line("python3 netaddr cpu", theirs_cpu, "ms"))
    print("    " + ratio_line(ours_cpu, theirs_cpu).replace("ratio", "cpu ratio"))


def bytes_read(env, cache):
    print("Registry data read by one lookup (index already built)")
    # Found at 36 bits; 36 and 28 bits missed, 24 found on a page far away;
    # a 24-bit block; no vendor at all.
    addresses = ("70:b3:d5:f2:f0:11", "70:b3:d5:ff:b0:01", "00:d0:ef:12:34:56", "02:00:00:00:00:01")
    for address in addresses:
        command = [MACFMT, "--info", address] if os.path.exists(MACFMT) else [OURS, "--one", address]
        if shutil.which("strace"):
            trace = subprocess.run(["strace", "-f", "-y", "-e", "trace=read,pread64,readv", "-o", "/dev/stderr"]
                                   + command, env=env, capture_output=True, text=True).stderr
            total = 0
            for line in trace.splitlines():
                match = re.search(r"read\w*\(\d+<([^>]*)>.*=\s*(\d+)$", line)
                if match and (match.group(1).startswith(REGISTRY) or match.group(1).startswith(cache)):
                    total += int(match.group(2))
            print("  %-20s %7d bytes of registry files and index (strace, %s)" % (address, total,
                                                                                    os.path.basename(command[0])))
        else:
            print("  %-20s %s" % (address, subprocess.run([OURS, "--one", address], env=env, capture_output=True,
                                                          text=True).stdout.strip()))


def main():
    if not os.path.exists(OURS):
        sys.exit("missing %s (build with benchmarks)" % OURS)
    # Exit status 77: the peer or its data is missing, nothing was measured.
    if not os.path.exists(PYTHON) or subprocess.run([PYTHON, "-c", "import netaddr"], capture_output=True).returncode:
        print("cannot run: the peer needs %s with netaddr (Debian package python3-netaddr)" % PYTHON, file=sys.stderr)
        sys.exit(77)
    if not os.path.exists(os.path.join(REGISTRY, "oui.csv")):
        print("cannot run: no vendor registry in %s (Debian package ieee-data)" % REGISTRY, file=sys.stderr)
        sys.exit(77)
    work = tempfile.mkdtemp()
    try:
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"))
        files = address_files(work)
        subprocess.run([OURS, "--one", "00:00:00:00:00:00"], env=env, check=True, capture_output=True)  # the index
        answers(files, env)
        warm(files, env)
        fresh(env)
        bytes_read(env, env["XDG_CACHE_HOME"])
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
