#!/usr/bin/env python3
"""macfmt as a live filter read line by line (as omprog, exec_filter or
`while read` read it): each line written into its pipe comes out whole, with
its line break, within 50 ms, in every mode, with LF and with CRLF; a line
that stops halfway goes out up to its last blank; the end gives status 0.

    macfmt_line_by_line.py MACFMT TEST_DATA_DIR
"""
import os
import select
import subprocess
import sys
import tempfile
import time

DEADLINE = 0.05     # seconds for each line
FIRST_DEADLINE = 5  # the first line waits for the program to start as well


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def read_until(process, wanted_end, deadline, got=b""):
    """Reads from the process's output until what was read ends with
    wanted_end, or the deadline passes; returns what was read."""
    end = time.monotonic() + deadline
    fd = process.stdout.fileno()
    while not got.endswith(wanted_end):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        got += chunk
    return got


def main():
    macfmt, data = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    key = os.path.join(work, "key")
    subprocess.run([macfmt, "--new-key", key], check=True)
    modes = {
        "-x": ["-x"],
        "-x -f DASH": ["-x", "-f", "DASH"],
        "--annotate": ["--annotate", "--registry", os.path.join(data, "vendors")],
        "--pseudonymise": ["--pseudonymise", key],
        "-x --reverse": ["-x", "--reverse"],
        "-x -o": ["-x", "-o"],
    }
    for name, arguments in modes.items():
        copies = "-o" not in arguments
        for brk in (b"\n", b"\r\n"):
            label = "%s with %s" % (name, "CRLF" if brk == b"\r\n" else "LF")
            process = subprocess.Popen([macfmt] + arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, bufsize=0)
            for i in range(40):
                line = (b"Dec 16 10:02:%02d host kernel: neigh lladdr 00:0c:29:0c:47:%02x dev eth0 "
                        b"from fe80::20c:29ff:fe0c:47%02x" % (i, i, i)) + brk
                process.stdin.write(line)
                # -o writes the one MAC address alone on its line.
                got = read_until(process, b"\n", FIRST_DEADLINE if i == 0 else DEADLINE)
                if not got.endswith(b"\n"):
                    fail("%s: line %d not whole within %d ms: %r" % (label, i + 1, DEADLINE * 1000, got))
                if copies:
                    if not got.endswith(brk) or got.count(b"\n") != 1 or not got.startswith(b"Dec 16 10:02:"):
                        fail("%s: line %d came out as %r" % (label, i + 1, got))
                    if name == "-x" and got != line:
                        fail("%s: line %d changed: %r" % (label, i + 1, got))
            if copies:
                # A line that stops halfway: what stands before its last blank goes out.
                # (What may still become part of an address, here "mo",
                # may wait for the rest.)
                process.stdin.write(b"half a line 00:0c:29:0c:47:d5 and mo")
                half = read_until(process, b"and ", DEADLINE)
                if not half.startswith(b"half a line ") or b" and " not in half:
                    fail("%s: the half line came out as %r" % (label, half))
                process.stdin.write(b"re" + brk)
                got = half + read_until(process, b"\n", DEADLINE)
                if not got.endswith(b" and more" + brk) or got.count(b"\n") != 1:
                    fail("%s: the half line and its rest came out as %r" % (label, got))
            process.stdin.close()
            rest = process.stdout.read()
            status = process.wait()
            if rest:
                fail("%s: %r came out only at the end" % (label, rest))
            if status != 0:
                fail("%s: exit status %d" % (label, status))
    print("ok: %d modes, LF and CRLF, every line within %d ms" % (len(modes), DEADLINE * 1000))


if __name__ == "__main__":
    main()
