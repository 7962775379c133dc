#!/usr/bin/env python3
"""Writes generated test data for the macfmt benchmarks to standard output.

  macfmt_generate.py neigh SIZE   lines of ip neigh and arp -a (Linux and
                                  Windows) output, SIZE bytes in all
  macfmt_generate.py list COUNT   COUNT addresses one a line, upper case with
                                  dashes (the Windows form)

The text is made up; a block of varied lines is repeated up to the size.
"""
import random
import sys


def mac(rng, sep, upper=False):
    text = sep.join(f"{rng.randrange(256):02x}" for _ in range(6))
    return text.upper() if upper else text


def neigh_block(rng, size):
    lines = []
    total = 0
    while total < size:
        kind = rng.randrange(7)
        a, b = rng.randrange(256), rng.randrange(1, 255)
        if kind == 0:
            line = f"192.168.{a}.{b} dev enp3s0 lladdr {mac(rng, ':')} REACHABLE"
        elif kind == 1:
            line = (f"fe80::{rng.randrange(65536):x}:{rng.randrange(256):x}ff:fe{rng.randrange(256):02x}:"
                    f"{rng.randrange(65536):x} dev enp3s0 lladdr {mac(rng, ':')} router STALE")
        elif kind == 2:
            line = f"? (10.{a}.{b}.{rng.randrange(256)}) at {mac(rng, ':')} [ether] on eth0"
        elif kind == 3:
            line = f"  192.168.{a}.{b}{' ' * rng.randrange(4, 12)}{mac(rng, '-')}     dynamic"
        elif kind == 4:
            line = f"192.168.{a}.{b} dev enp3s0 FAILED"
        elif kind == 5:
            line = f"Interface: 192.168.{a}.{b} --- 0x{rng.randrange(64):x}"
        else:
            line = f"host-{a}.lan (172.16.{a}.{b}) at {mac(rng, ':')} [ether] on br0"
        lines.append(line + "\n")
        total += len(line) + 1
    return "".join(lines).encode()


def main():
    kind, amount = sys.argv[1], int(sys.argv[2])
    rng = random.Random(20261216)
    out = sys.stdout.buffer
    if kind == "neigh":
        block = neigh_block(rng, 4 << 20)
        while amount >= len(block):
            out.write(block)
            amount -= len(block)
        cut = block.rfind(b"\n", 0, amount) + 1
        out.write(block[:cut])
    elif kind == "list":
        addresses = [(mac(rng, "-", upper=True) + "\n").encode() for _ in range(1 << 16)]
        block = b"".join(addresses)
        for _ in range(amount >> 16):
            out.write(block)
        out.write(b"".join(addresses[: amount & 0xFFFF]))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
