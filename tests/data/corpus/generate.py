#!/usr/bin/env python3
"""Writes the extraction corpus: lines in the documented output formats of
the tools and files that hold MAC addresses, and beside it the addresses each
line holds.

  tests/data/corpus/generate.py [FOLDER]

corpus.txt holds the lines; expected.txt has one line for each of them: the
addresses it holds, in order, as colon-separated lower-case pairs split by
single spaces (empty when it holds none). The numbers come from a fixed seed,
so the files are the same on every run."""
import random
import sys
import os

rng = random.Random(20261216)
lines = []  # (text, [addresses as bytes])


def mac(local=False, multicast=False):
    b = [rng.randrange(256) for _ in range(6)]
    b[0] &= 0xFC
    if local:
        b[0] |= 0x02
    if multicast:
        b[0] |= 0x01
    return bytes(b)


def colon(m, upper=False, sep=":"):
    t = sep.join(f"{x:02x}" for x in m)
    return t.upper() if upper else t


def short_colon(m):  # BSD and macOS drop leading zeros
    return ":".join(f"{x:x}" for x in m)


def dotted(m, sep="."):
    h = m.hex()
    return sep.join(h[i:i + 4] for i in range(0, 12, 4))


def six_six(m, sep="-"):
    h = m.hex()
    return h[:6] + sep + h[6:]


def ip4():
    return f"192.168.{rng.randrange(1, 255)}.{rng.randrange(1, 255)}"


def slaac(m):
    b = bytearray(m[:3]) + b"\xff\xfe" + bytearray(m[3:])
    b[0] ^= 2
    groups = [f"{b[i] << 8 | b[i + 1]:x}" for i in range(0, 8, 2)]
    return "fe80::" + ":".join(groups)


def uuid():
    h = "%032x" % rng.getrandbits(128)
    return f"{h[:8]}-{h[8:12]}-{h[12:16]}-{h[16:20]}-{h[20:]}"


def clock():
    return f"{rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}"


def add(text, *addresses):
    lines.append((text, list(addresses)))


BCAST = bytes([0xff] * 6)
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def syslog_date():
    return f"{rng.choice(months)} {rng.randrange(1, 29):2d} {clock()}"


for i in range(40):  # ip link
    m = mac(local=i % 3 == 0)
    add(f"{i + 2}: enp{i}s0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500 qdisc fq_codel state UP mode DEFAULT group default qlen 1000")
    add(f"    link/ether {colon(m)} brd ff:ff:ff:ff:ff:ff", m, BCAST)
for i in range(40):  # ip neigh
    m = mac()
    if i % 4 == 0:
        add(f"{slaac(m)} dev enp3s0 lladdr {colon(m)} router STALE", m)
    elif i % 7 == 0:
        add(f"{ip4()} dev enp3s0 INCOMPLETE")
    else:
        add(f"{ip4()} dev enp3s0 lladdr {colon(m)} REACHABLE", m)
for i in range(25):  # ip -br link
    m = mac()
    add(f"enp{i}s0           UP             {colon(m)} <BROADCAST,MULTICAST,UP,LOWER_UP>", m)
add("lo               UNKNOWN        00:00:00:00:00:00 <LOOPBACK,UP,LOWER_UP>", bytes(6))
for i in range(30):  # bridge fdb
    m = mac()
    if i % 5 == 0:
        add(f"33:33:00:00:00:{i:02x} dev br0 self permanent", bytes([0x33, 0x33, 0, 0, 0, i]))
    else:
        add(f"{colon(m)} dev vxlan0 dst 10.0.{i}.2 self", m)
for i in range(40):  # arp -a, Linux
    m = mac()
    if i % 9 == 0:
        add(f"? ({ip4()}) at <incomplete> on enp3s0")
    else:
        add(f"host{i}.lan ({ip4()}) at {colon(m)} [ether] on enp3s0", m)
for i in range(40):  # arp -a, FreeBSD and macOS
    m = mac()
    if i % 2:
        add(f"? ({ip4()}) at {short_colon(m)} on em0 expires in {rng.randrange(1200)} seconds [ethernet]", m)
    else:
        add(f"? ({ip4()}) at {short_colon(m)} on en0 ifscope [ethernet]", m)
add("Interface: 192.168.1.23 --- 0xb")  # arp -a, Windows
add("  Internet Address      Physical Address      Type")
for i in range(40):
    m = mac()
    add(f"  {ip4():<22}{colon(m, sep='-'):<22}dynamic", m)
add("  224.0.0.22            01-00-5e-00-00-16     static", bytes([1, 0, 0x5e, 0, 0, 0x16]))
add("")  # getmac
add("Physical Address    Transport Name")
add("=================== ==========================================================")
for i in range(20):
    m = mac()
    add(f"{colon(m, upper=True, sep='-')}   \\Device\\Tcpip_{{{uuid().upper()}}}", m)
add("Disconnected        Media disconnected")
for i in range(15):  # ipconfig /all
    m = mac()
    add(f"Ethernet adapter Ethernet {i}:")
    add(f"   Description . . . . . . . . . . . : Intel(R) Ethernet Connection (7) I219-V #{i}")
    add(f"   Physical Address. . . . . . . . . : {colon(m, upper=True, sep='-')}", m)
    add(f"   Link-local IPv6 Address . . . . . : fe80::{rng.getrandbits(16):x}:{rng.getrandbits(16):x}:{rng.getrandbits(16):x}:{rng.getrandbits(16):x}%{i + 10}(Preferred)")
    add(f"   Lease Obtained. . . . . . . . . . : Wednesday, December 16, 2026 {clock()} AM")
    duid = "-".join(f"{x:02X}" for x in bytes([0, 1, 0, 1]) + bytes(rng.randrange(256) for _ in range(4)) + m)
    add(f"   DHCPv6 Client DUID. . . . . . . . : {duid}")
    add(f"   DHCPv6 IAID . . . . . . . . . . . : {rng.randrange(10**8, 10**9)}")
add("Name                      InterfaceDescription                    ifIndex Status       MacAddress             LinkSpeed")
for i in range(20):  # Get-NetAdapter
    m = mac()
    add(f"Ethernet {i:<16} Intel(R) Ethernet Connection I219-LM #{i:<3} {i + 3:>7} Up           {colon(m, upper=True, sep='-')}       1 Gbps", m)
add("Vlan    Mac Address       Type        Ports")  # Cisco IOS
add("----    -----------       --------    -----")
for i in range(40):
    m = mac()
    add(f"  {rng.randrange(1, 4095):<4}  {dotted(m)}    DYNAMIC     Gi1/0/{i + 1}", m)
add("Protocol  Address          Age (min)  Hardware Addr   Type   Interface")  # Cisco show ip arp
for i in range(20):
    m = mac()
    add(f"Internet  {ip4():<16} {rng.randrange(240):>3}   {dotted(m)}  ARPA   Vlan{i + 10}", m)
add(" MAC Address       Port     VLAN")  # HP / Aruba ProCurve
add(" ----------------- -------- ----")
for i in range(40):
    m = mac()
    add(f" {six_six(m):<17} {i + 1:<8} {rng.randrange(1, 100)}", m)
add("MAC Address    VLAN/VSI/BD   Learned-From        Type")  # Huawei / H3C
for i in range(40):
    m = mac()
    add(f"{dotted(m, sep='-')} {rng.randrange(1, 100)}/-/-        GE0/0/{i + 1}             dynamic", m)
add("   Ethernet switching table : 40 entries, 40 learned")  # Juniper
for i in range(40):
    m = mac()
    add(f"   default             {colon(m)}   D        -   ge-0/0/{i}.0", m)
add("  Vlan    Mac Address       Type        Ports      Moves   Last Move")  # Arista
for i in range(20):
    m = mac()
    add(f"  {rng.randrange(1, 4000):>4}    {dotted(m)}    DYNAMIC     Et{i + 1}       1       0:0{i % 10}:12 ago", m)
for i in range(25):  # ISC dhcpd leases
    m = mac()
    add(f"lease {ip4()} {{")
    add(f"  starts 3 2026/12/16 {clock()};")
    add(f"  hardware ethernet {colon(m)};", m)
    add(f"  uid \"\\001\\000\\032+<M{i}\";")
    add("}")
for i in range(30):  # dnsmasq leases and log
    m = mac()
    add(f"{1765900000 + i} {colon(m)} {ip4()} laptop{i} 01:{colon(m)}", m)
    add(f"{syslog_date()} dnsmasq-dhcp[812]: DHCPACK(br0) {ip4()} {colon(m)} laptop{i}", m)
for i in range(25):  # Kea
    m = mac()
    add(f"2026-12-16 {clock()}.{rng.randrange(1000):03d} INFO  [kea-dhcp4.leases/812.140] DHCP4_LEASE_ALLOC [hwtype=1 {colon(m)}], cid=[01:{colon(m)}], tid=0x{rng.getrandbits(32):x}: lease {ip4()} has been allocated for 4000 seconds", m)
for i in range(25):  # hostapd
    m = mac()
    add(f"wlan0: STA {colon(m)} IEEE 802.11: associated (aid {i + 1})", m)
    add(f"wlan0: AP-STA-CONNECTED {colon(m)}", m)
for i in range(20):  # wpa_supplicant
    m = mac()
    add(f"wlan0: CTRL-EVENT-CONNECTED - Connection to {colon(m)} completed [id=0 id_str=]", m)
    add(f"wlan0: Trying to associate with SSID 'home{i}'")
for i in range(30):  # tcpdump -e
    a, b = mac(), mac()
    add(f"{clock()}.{rng.randrange(10**6):06d} {colon(a)} > {colon(b)}, ethertype IPv4 (0x0800), length {rng.randrange(60, 1500)}: {ip4()}.443 > {ip4()}.51234: Flags [P.], seq 1:100, ack 1, win 501, length 99", a, b)
    add(f"{clock()}.{rng.randrange(10**6):06d} {colon(a)} > ff:ff:ff:ff:ff:ff, ethertype ARP (0x0806), length 42: Request who-has {ip4()} tell {ip4()}, length 28", a, BCAST)
for i in range(20):  # NetworkManager and nmcli
    m = mac(local=True)
    add(f"{syslog_date()} host NetworkManager[512]: <info>  [{1765900000 + i}.{rng.randrange(10000):04d}] device (wlan0): set-hw-addr: set MAC address to {colon(m, upper=True)} (scanning)", m)
    m = mac()
    add(f"GENERAL.HWADDR:                         {colon(m, upper=True)}", m)
for i in range(20):  # lldpctl
    m, p = mac(), mac()
    add(f"  ChassisID:    mac {colon(m)}", m)
    add(f"  PortID:       mac {colon(p)}", p)
    add(f"  MgmtIP:       {slaac(m)}")
    add(f"  SysDescr:     Linux 6.1.0-{i}-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.{i}-1 (2026-12-16) x86_64")
for i in range(25):  # nmap
    m = mac()
    add(f"Nmap scan report for host{i}.lan ({ip4()})")
    add(f"MAC Address: {colon(m, upper=True)} (Intel Corporate)", m)
for i in range(25):  # Zeek dhcp.log, tab separated
    m = mac()
    add(f"{1765900000 + i}.{rng.randrange(10**6):06d}\tC{rng.getrandbits(60):015x}\t{ip4()}\t68\t{ip4()}\t67\t{colon(m)}\tlaptop{i}\t-\t{ip4()}\t86400.000000", m)
for i in range(30):  # iptables and nftables logs
    d, s = mac(), mac()
    if i % 5 == 0:
        add(f"{syslog_date()} gw kernel: [{rng.randrange(100000)}.{rng.randrange(10**6):06d}] IN=eth0 OUT= MAC=ff:ff:ff:ff:ff:ff:{colon(s)}:08:00 SRC={ip4()} DST=192.168.1.255 LEN=78 TOS=0x00 PREC=0x00 TTL=64 ID={rng.randrange(65536)} PROTO=UDP SPT=137 DPT=137 LEN=58", BCAST, s)
    elif i % 5 == 1:
        add(f"{syslog_date()} gw kernel: nft-drop IN=eth0 OUT= MAC={colon(d)}:{colon(s)}:86:dd SRC=2001:db8::{rng.getrandbits(16):x} DST=2001:db8::1 LEN=80 TC=0 HOPLIMIT=64 FLOWLBL=0 PROTO=TCP SPT=443 DPT=51234", d, s)
    else:
        add(f"{syslog_date()} gw kernel: [UFW BLOCK] IN=eth0 OUT= MAC={colon(d)}:{colon(s)}:08:00 SRC={ip4()} DST={ip4()} LEN=60 TOS=0x00 PREC=0x00 TTL=64 ID={rng.randrange(65536)} DF PROTO=TCP SPT=51234 DPT=22 WINDOW=64240 RES=0x00 SYN URGP=0", d, s)
    add(f"{syslog_date()} gw kernel: IN=lo OUT= MAC= SRC=127.0.0.1 DST=127.0.0.1 LEN=60")
for i in range(30):  # JSON inventories
    m = mac()
    add(f'{{"host": "sw{i}", "mac": "{colon(m)}", "serial": "FOC{rng.randrange(10**4)}X{i:02d}AB", "uuid": "{uuid()}", "firmware": "16.12.{i}"}}', m)
    m2 = mac()
    add(f'{{"name":"ap{i}","hwaddr":"{colon(m2, upper=True)}","ip":"{ip4()}","seen":"2026-12-16T{clock()}Z"}}', m2)
add("name,mac,ip,last_seen,os")  # CSV inventories
for i in range(30):
    m = mac()
    form = [colon(m), colon(m, sep="-"), dotted(m), six_six(m, ":")][i % 4]
    add(f"host-{i},{form},{ip4()},2026-12-16 {clock()},Debian 12.{i % 9}", m)
# Forms that name the address with a word before it.
for i in range(20):
    a, b = mac(), mac()
    add(f"{syslog_date()} sw1 %SW_MATRIX-4-MACFLAP_NOTIF: src:{colon(a)} dst:{colon(b)} flapping", a, b)
    add(f"{syslog_date()} ap1 auth: ID:{colon(a, upper=True)} mac-{colon(b, sep='-')} hwaddr:{colon(a)}", a, b, a)
for i in range(10):
    a = mac()
    b = bytes(a[:5]) + bytes([a[5] ^ 0x0f])
    add(f"static range {colon(a)}-{colon(b)} reserved", a, b)
# Hard negatives.
for i in range(120):
    kind = i % 12
    if kind == 0:
        add(f"inet6 {slaac(mac())}/64 scope link")
    elif kind == 1:
        add(f"inet6 fd00::{rng.randrange(100)}:{rng.randrange(100)}:{rng.randrange(100)}:{rng.randrange(100)}:{rng.randrange(100)}:{rng.randrange(100)}/64 scope global")
    elif kind == 2:
        add(f"inet6 2001:0db8:{rng.getrandbits(16):04x}:0000:0000:ff00:0042:{rng.getrandbits(16):04x}/64 scope global")
    elif kind == 3:
        add(f"Partition UUID: {uuid()}")
    elif kind == 4:
        add(f"sha256:{rng.getrandbits(256):064x}")
    elif kind == 5:
        add(f"commit {rng.getrandbits(160):040x}")
    elif kind == 6:
        add(f"Version 10.0.19045.{rng.randrange(5000)} build 1.2.3.4.5.6")
    elif kind == 7:
        add(f"2026-12-16 {rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d} frame counter reset")
    elif kind == 8:
        add(f"{rng.choice(months)} {rng.randrange(10, 29)} {rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d} node clock skew")
    elif kind == 9:
        add(f"RX packets {rng.randrange(10**9)}  bytes {rng.randrange(10**12)} ({rng.randrange(1000)}.{rng.randrange(10)} GB)")
    elif kind == 10:
        add(f'127.0.0.1 - - [16/Dec/2026:{clock()} +0100] "GET /index.html HTTP/1.1" 200 {rng.randrange(10**5)}')
    else:
        add(f"client-id 01:{colon(mac())} duid 00:01:00:01:{colon(mac())}:{colon(mac())}")

# Addresses named by a label: twelve digits or spaced groups after it, a
# table's cell, port security's address and VLAN, three colon groups of four,
# masks that are no addresses (a generator of its own, so the lines above
# stay as they were).
rng = random.Random(20270105)


def bare(m, upper=False):
    return m.hex().upper() if upper else m.hex()


def spaced(m):
    return " ".join(f"{x:02x}" for x in m)


for i in range(12):  # show system (Dell, Netgear, Extreme)
    a, b = mac(), mac()
    add(f"System MAC Address............................ {bare(a, True)}", a)
    add(f"Burned In MAC Address......................... {bare(b, True)}", b)
    add(f"Serial Number................................. {bare(mac(), True)}")
    add(f"First MAC Address       : {bare(a, True)}", a)
    add(f"Last MAC Address        : {bare(b, True)}", b)
    add(f"Base MAC address: {bare(a)}", a)
for i in range(12):  # LLDP and CDP neighbours (ProCurve, Comware)
    c, p = mac(), mac()
    add(f"  Chassis Id: {bare(c, True)}", c)
    add(f"  Port id: {bare(p)}:P{i + 1}", p)
    add(f"  Chassis Id   : {spaced(c)}", c)
    add(f"  Device ID : {spaced(p)}", p)
    add(f"  Port Id   : {spaced(p)}", p)
    add(f"  System Capabilities : bridge, router")
for i in range(12):  # spanning tree bridge tables
    a = mac()
    add(f"| ENA|{rng.randrange(1, 16) * 4096}|{bare(a, True)}|", a)
    add(f"| ENA|{rng.randrange(1, 16) * 4096}|{rng.randrange(10**11, 10**12)}|")
    add(f"Bridge Address = {bare(a)}  Priority = 32768", a)
for i in range(12):  # wireless
    a = mac()
    add(f"BSSID: {bare(a)} channel {rng.randrange(1, 14)} rssi -{rng.randrange(30, 90)}", a)
    add(f"hw_addr={bare(a, True)} state=AUTHORIZED", a)
for i in range(12):  # port security, colon groups of four
    a, b = mac(), mac()
    add(f"Last Source Address:Vlan   : {dotted(a)}:{rng.randrange(1, 4095)}", a)
    add(f"  secure mac {dotted(b)}:{rng.randrange(1, 100)} vlan access", b)
    add(f"client {ip4()} vendor-class hw {dotted(a, ':')}", a)
for i in range(12):  # masks, which are no addresses
    a, b = mac(), mac()
    add(f"cookie=0x0, table=0, priority=100,dl_src={colon(a)}/ff:ff:ff:00:00:00 actions=drop", a)
    add(f" mac-address {dotted(b)} mask ffff.ff00.0000", b)
    add(f"filter ether src {colon(a)} netmask ff:ff:ff:ff:00:00", a)
# Hard negatives of the same shapes.
for i in range(24):
    kind = i % 4
    if kind == 0:
        add(f"Flash checksum: {bare(mac(), True)}")
    elif kind == 1:
        add(f"  hash {bare(mac())} {bare(mac())}{rng.randrange(10)}")
    elif kind == 2:
        add(f"Device ID : {spaced(mac())} {rng.randrange(16, 255):02x} (dump)")
    else:
        add(f"  route 2001:db8:{rng.getrandbits(16):x}::/48 via fe80::1")

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(folder, "corpus.txt"), "w") as corpus, open(os.path.join(folder, "expected.txt"), "w") as expected:
    for text, addresses in lines:
        corpus.write(text + "\n")
        expected.write(" ".join(colon(a) for a in addresses) + "\n")
print(f"{len(lines)} lines", file=sys.stderr)
