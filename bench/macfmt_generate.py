#!/usr/bin/env python3
"""Writes generated test data for the macfmt benchmarks to standard output.

  macfmt_generate.py neigh SIZE   lines of ip neigh and arp -a (Linux and
                                  Windows) output, SIZE bytes in all
  macfmt_generate.py list COUNT   COUNT addresses one a line, upper case with
                                  dashes (the Windows form)
  macfmt_generate.py mix SIZE [DEVICES]
                                  a syslog of SIZE bytes from a network of
                                  DEVICES devices (default 200,000 up to 1 GiB,
                                  250,000 a GiB above): dhcpd, the kernel's
                                  firewall with MAC=, hostapd, a switch's
                                  dotted form, ip neigh, Windows arp -a,
                                  NetworkManager with SLAAC addresses, and
                                  35 % of lines without an address

The text is made up. neigh repeats a block of varied lines up to the size;
mix is written line by line, every line drawn anew, so that the addresses
keep coming back as a network's do, not as a repeated block's.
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


# Vendors' prefixes as a network holds them, a few locally administered ones
# (virtual machines, containers, randomised Wi-Fi addresses) among them.
OUIS = [0x000C29, 0x005056, 0x3C5282, 0xF4F5D8, 0x00155D, 0xB827EB, 0xDCA632, 0x001A11, 0x7085C2,
        0xAC1F6B, 0x00E04C, 0x3CFDFE, 0x525400, 0x0242AC, 0xDA7C02, 0x8C8590, 0xF8FFC2, 0x001B21]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
QUIET = [
    "sshd[{pid}]: Accepted publickey for deploy from 10.{a}.{b}.{c} port {port} ssh2: ED25519 SHA256:Qm9vdHN0cmFw{b}",
    "CRON[{pid}]: (root) CMD (/usr/lib/sysstat/debian-sa1 1 1)",
    "systemd[1]: Started session-{pid}.scope - Session {pid} of User deploy.",
    "kernel: [{up}] EXT4-fs (dm-0): re-mounted 4f1c9a2e-{b:04x}-4b1e-9d3a-1c2b3d4e5f60. Quota mode: none.",
    "chronyd[{pid}]: Selected source 10.{a}.{b}.1 (ntp.lan) offset 10:02:11.451233",
    "systemd-resolved[{pid}]: Using degraded feature set UDP instead of EDNS0 for DNS server 10.{a}.0.53.",
    "nginx[{pid}]: 10.{a}.{b}.{c} - - \"GET /api/v2/items/{port} HTTP/1.1\" 200 {pid} \"-\" \"curl/7.88.1\"",
]


def mix_lines(rng, devices, out, amount):
    """Writes lines of about amount bytes in all to out; stops at a line end."""
    hosts = ["gw", "core-fw", "ap-2f", "sw-access-3", "build-17", "nas"]
    t = 1_700_000_000
    written = 0
    pieces = []
    pending = 0
    rand, randrange = rng.random, rng.randrange
    while written < amount:
        t += randrange(3)
        day, sec = divmod(t, 86400)
        stamp = f"{MONTHS[day % 12]} {day % 28 + 1:2d} {sec // 3600:02d}:{sec // 60 % 60:02d}:{sec % 60:02d}"
        d = randrange(devices)
        low = (d * 2654435761) & 0xFFFFFF
        oui = OUIS[d % len(OUIS)]
        b = [oui >> 16, (oui >> 8) & 255, oui & 255, low >> 16, (low >> 8) & 255, low & 255]
        ip = f"10.{d >> 16 & 255}.{d >> 8 & 255}.{d & 255 or 1}"
        r = rand()
        if r < 0.35:
            line = QUIET[randrange(len(QUIET))].format(pid=randrange(1, 65536), a=d >> 16 & 255, b=d >> 8 & 255,
                                                      c=d & 255, port=randrange(1024, 65536),
                                                      up=f"{t % 1000000}.{randrange(1000000):06d}")
            line = f"{stamp} {hosts[d % 6]} {line}"
        else:
            colon = "%02x:%02x:%02x:%02x:%02x:%02x" % tuple(b)
            if r < 0.50:
                how = randrange(3)
                if how == 0:
                    line = f"{stamp} gw dhcpd[2711]: DHCPDISCOVER from {colon} via eth1"
                elif how == 1:
                    line = f"{stamp} gw dhcpd[2711]: DHCPREQUEST for {ip} from {colon} (host-{d}) via eth1"
                else:
                    line = f"{stamp} gw dhcpd[2711]: DHCPACK on {ip} to {colon} (host-{d}) via eth1"
            elif r < 0.65:
                line = (f"{stamp} core-fw kernel: [{t % 1000000}.{randrange(1000000):06d}] DROP IN=eth0 OUT= "
                        f"MAC=ff:ff:ff:ff:ff:ff:{colon}:08:00 SRC={ip} DST=10.255.255.255 LEN=78 TOS=0x00 "
                        f"PREC=0x00 TTL=64 ID={randrange(65536)} PROTO=UDP SPT=137 DPT=137 LEN=58")
            elif r < 0.73:
                what = ("IEEE 802.11: associated (aid %d)" % randrange(1, 64), "WPA: pairwise key handshake completed (RSN)",
                        "IEEE 802.11: disassociated")[randrange(3)]
                line = f"{stamp} ap-2f hostapd: wlan0: STA {colon} {what}"
            elif r < 0.80:
                dotted = "%02x%02x.%02x%02x.%02x%02x" % tuple(b)
                line = (f"{stamp} sw-access-3 %SW_MATM-4-MACFLAP_NOTIF: Host {dotted} in vlan {d % 40 + 1} is "
                        f"flapping between port Gi1/0/{d % 48 + 1} and port Gi1/0/{(d + 7) % 48 + 1}")
            elif r < 0.87:
                state = ("REACHABLE", "STALE", "DELAY")[randrange(3)]
                line = f"{ip} dev enp3s0 lladdr {colon} {state}"
            elif r < 0.92:
                dash = "%02x-%02x-%02x-%02x-%02x-%02x" % tuple(b)
                line = f"  {ip:<22}{dash}     dynamic"
            else:
                eui = f"{(b[0] ^ 2) << 8 | b[1]:x}:{b[2]:x}ff:fe{b[3]:02x}:{b[4] << 8 | b[5]:x}"
                line = (f"{stamp} build-17 NetworkManager[812]: <info>  [{t}.{randrange(10000):04d}] platform: "
                        f"(enp3s0) address 2001:db8:{d >> 16 & 255:x}:{d & 65535:x}:{eui}/64 lft 86400sec "
                        f"preferred 14400sec")
        line += "\n"
        pieces.append(line)
        pending += len(line)
        if pending >= 1 << 20 or written + pending >= amount:
            data = "".join(pieces).encode()
            if written + len(data) > amount:
                data = data[: data.rfind(b"\n", 0, amount - written) + 1]
                if not data:
                    break
            out.write(data)
            written += len(data)
            pieces, pending = [], 0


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
    elif kind == "mix":
        gib = amount / (1 << 30)
        devices = int(sys.argv[3]) if len(sys.argv) > 3 else (200_000 if gib <= 1 else int(250_000 * gib))
        mix_lines(rng, devices, out, amount)
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
