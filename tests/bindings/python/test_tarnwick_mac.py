"""The Python module tarnwick_mac, checked against the real macfmt where the
two must agree (reading, notations, finding, vendors, pseudonyms).

Run by ctest with the built package on PYTHONPATH and MACFMT naming the
program; the registry fixture is tests/data/vendors.
"""
import ast
import json
import os
import pickle
import subprocess
import sys
import threading
import time

import pytest

import tarnwick_mac as tm

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "data")
REGISTRY = os.path.join(DATA, "vendors")
CORPUS = os.path.join(DATA, "corpus", "corpus.txt")
MACFMT = os.environ["MACFMT"]


def macfmt(*args, text=None):
    return subprocess.run([MACFMT, *args], input=text, capture_output=True, check=False)


@pytest.fixture(autouse=True)
def test_registry(tmp_path):
    tm.use_registry(REGISTRY, cache_folder=str(tmp_path / "cache"))


# Texts people paste: what macfmt reads and what it refuses, in one table.
TEXTS = [
    "00:1a:2b:3c:4d:5e", "00-1A-2B-3C-4D-5E", "0:1a:2b:3c:4d:5e", "001a.2b3c.4d5e", "001a-2b3c-4d5e",
    "001a2b:3c4d5e", "00 1a 2b 3c 4d 5e", "001A2B3C4D5E", "  00:1a:2b:3c:4d:5e\t", "00:1a:2b:3c:4d:5e\r\n",
    "00:0c:29:ff:fe:0c:47:d5", "000c.29ff.fe0c.47d5", "000c29fffe0c47d5",
    "00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5e:", "00:1a:2b:3c:4d:5e:6f", "001a2b3c4d5", "001a2b3c4d5e0",
    "00:1a:2b:3c:4d:5g", "hello", "", "00::1a:2b:3c:4d:5e", "fe80::21a:2bff:fe3c:4d5e", "00:1a:2b:3c:4d:5é",
]


@pytest.mark.parametrize("text", TEXTS)
def test_parse_reads_what_macfmt_reads(text):
    run = macfmt("-f", "colon", "--", text)
    try:
        parsed = tm.parse(text)
    except ValueError as error:
        assert run.returncode == 1, f"macfmt read {text!r} as {run.stdout!r}; the module: {error}"
        assert str(error).startswith("not a MAC address") and repr(text) in str(error)
    else:
        assert run.returncode == 0, f"macfmt refused {text!r}: {run.stderr!r}"
        assert str(parsed) + "\n" == run.stdout.decode()
        assert tm.parse(text.encode()) == parsed


def test_parse_says_why():
    reasons = {
        "00:1a:2b:3c:4d": "five groups; an address has six",
        "00:1a:2b:3c:4d:5e:": "ends with a separator",
        "": "empty",
        b"00:1a\x00": "binary data",
    }
    for text, reason in reasons.items():
        with pytest.raises(ValueError, match=f"^not a MAC address \\({reason}\\)"):
            tm.parse(text)
    with pytest.raises(TypeError):
        tm.parse(12)


def test_notations_are_macfmts():
    address = tm.parse("00:1a:2b:3c:4d:5e")
    lines = macfmt("-a", "00:1a:2b:3c:4d:5e").stdout.decode().split("\n")
    for notation in tm.NOTATIONS:
        written = address.format(notation)
        assert macfmt("-f", notation, "00:1a:2b:3c:4d:5e").stdout.decode() == written + "\n"
        assert f"{address:{notation}}" == written
        assert any(line.endswith(written) for line in lines), notation
    assert str(address) == f"{address}" == "00:1a:2b:3c:4d:5e"
    with pytest.raises(ValueError, match="unknown notation 'Colon'.*cisco"):
        address.format("Colon")
    eui64 = tm.parse("00:0c:29:ff:fe:0c:47:d5")
    assert isinstance(eui64, tm.Eui64Address)
    assert eui64.format("cisco") == "000c.29ff.fe0c.47d5"
    assert eui64.mac == tm.MacAddress("00:0c:29:0c:47:d5")
    assert tm.parse("00:0c:29:00:11:0c:47:d5").mac is None


def test_integers_hashes_order():
    address = tm.MacAddress(0x001A2B3C4D5E)
    assert address == tm.MacAddress("00:1a:2b:3c:4d:5e") == tm.MacAddress(b"\x00\x1a\x2b\x3c\x4d\x5e")
    assert int(address) == 0x001A2B3C4D5E and hex(address) == "0x1a2b3c4d5e"
    assert bytes(address) == b"\x00\x1a\x2b\x3c\x4d\x5e"
    assert tm.MacAddress(2**48 - 1) == tm.parse("ff:ff:ff:ff:ff:ff")
    for bad in (2**48, -1, 2**70):
        with pytest.raises(ValueError, match="2\\*\\*48"):
            tm.MacAddress(bad)
    with pytest.raises(ValueError, match="an EUI-64, not a MAC address"):
        tm.MacAddress("00:0c:29:ff:fe:0c:47:d5")
    assert int(tm.Eui64Address(2**64 - 1)) == 2**64 - 1
    # Equal values hash equally, whatever text they came from.
    assert len({tm.MacAddress("00:1a:2b:3c:4d:5e"), tm.MacAddress("001A.2B3C.4D5E"), address}) == 1
    assert address != "00:1a:2b:3c:4d:5e" and address != int(address)
    # Ordered by value, bytes unsigned (PostgreSQL's macaddr order).
    values = [0xFF0000000000, 0x0000000000FF, 0x800000000000, 0x7FFFFFFFFFFF, 0]
    assert [int(a) for a in sorted(tm.MacAddress(v) for v in values)] == sorted(values)
    assert tm.MacAddress(1) < tm.MacAddress(2) <= tm.MacAddress(2) and tm.MacAddress(3) > tm.MacAddress(2)
    with pytest.raises(TypeError):
        tm.MacAddress(1) < 2
    assert pickle.loads(pickle.dumps(address)) == address
    eui64 = tm.parse("00:0c:29:ff:fe:0c:47:d5")
    assert pickle.loads(pickle.dumps(eui64)) == eui64


def test_kinds_blocks_and_eui64s():
    lldp = tm.MacAddress("01:80:c2:00:00:0e")
    assert lldp.kind == "multicast, universally administered" and lldp.multicast
    assert "LLDP" in lldp.well_known
    assert tm.MacAddress("02:42:ac:11:00:02").kind == "unicast, locally administered"
    assert tm.MacAddress("ff:ff:ff:ff:ff:ff").broadcast
    assert tm.MacAddress("00:1a:2b:3c:4d:5e").well_known is None
    address = tm.MacAddress("70:b3:d5:f2:f7:89")
    assert address.oui == tm.MacAddress("70:b3:d5:00:00:00") == address.mask(24)
    block = address.block(36)
    assert str(block) == "70:b3:d5:f2:f0:00/36" and len(block) == 4096
    assert block.first == tm.MacAddress("70:b3:d5:f2:f0:00") and block.last == tm.MacAddress("70:b3:d5:f2:ff:ff")
    assert address in block and "70:b3:d5:f2:ff:ff" in block and int(block.last) + 1 not in block
    assert tm.MacBlock("70:b3:d5:f2:f7:89", 28) == address.block(28)
    with pytest.raises(ValueError):
        tm.MacBlock(address, 49)
    local = tm.MacAddress("02:42:ac:11:00:02")
    assert str(local.eui64_set7bit()) == "02:42:ac:ff:fe:11:00:02"
    assert str(local.modified_eui64()) == "00:42:ac:ff:fe:11:00:02"
    universal = tm.MacAddress("00:1a:2b:3c:4d:5e")
    assert universal.eui64_set7bit() == universal.modified_eui64() == universal.eui64().set7bit()
    assert universal.link_local == "fe80::21a:2bff:fe3c:4d5e"


def macfmt_vendors(addresses):
    run = macfmt("--registry", REGISTRY, "--info", "--json", *addresses)
    return [record["organisation"] for record in map(json.loads, run.stdout.splitlines())]


def test_vendors_as_macfmt_names_them():
    addresses = ["70:b3:d5:f2:f7:89", "71:b3:d5:f2:f7:89", "70:b3:d5:00:00:01", "00:d0:ef:00:00:01",
                 "02:d0:ef:00:00:01", "00:00:00:00:00:01", "ff:ff:ff:ff:ff:ff", "74:1a:e0:9a:00:00"]
    expected = macfmt_vendors(addresses)
    assert expected[0] == "Marlin Telemetry s.r.o." and expected[1] == expected[0]  # the group bit aside
    assert [tm.MacAddress(a).vendor for a in addresses] == expected
    assert tm.vendors(addresses) == expected
    block = tm.MacAddress("70:b3:d5:f2:f7:89").vendor_block
    assert (block.organisation, block.registry, block.assignment, block.prefix_bits) == (
        "Marlin Telemetry s.r.o.", "MA-S", "70B3D5F2F", 36)
    assert tm.MacAddress("70:b3:d5:f2:f7:89") in block.block
    assert tm.MacAddress("02:d0:ef:00:00:01").vendor_block is None
    # An EUI-64's block is its first bits, as macfmt reads them.
    eui64s = ["70:b3:d5:ff:fe:f2:f7:89", "70:b3:d5:f2:f7:89:00:00"]
    assert [tm.parse(e).vendor for e in eui64s] == macfmt_vendors(eui64s) == [
        "IEEE Registration Authority", "Marlin Telemetry s.r.o."]


def test_default_registry_is_the_one_macfmt_finds(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    monkeypatch.setenv("XDG_DATA_HOME", str(tmp_path / "data"))
    tm.use_registry()
    addresses = ["00:0c:29:0c:47:d5", "b8:27:eb:01:02:03", "70:b3:d5:f2:f0:11", "02:00:00:00:00:01", "aa:00:04:00:0a:04"]
    run = macfmt("--info", "--json", *addresses)
    expected = [record["organisation"] for record in map(json.loads, run.stdout.splitlines())]
    assert [tm.MacAddress(a).vendor for a in addresses] == expected and expected[0] is not None
    assert tm.registry_date() != ""


@pytest.mark.parametrize("index", [True, False])
def test_missing_registry_files_are_named(tmp_path, index):
    folder = tmp_path / "ieee"
    folder.mkdir()
    (folder / "oui.csv").write_text("Registry,Assignment,Organization Name,Organization Address\r\n"
                                    "MA-L,001A2B,Fernwald Instruments,x\r\nMA-L,001A2B,Marlin Telemetry,x\r\n")
    os.utime(folder / "oui.csv", (1798675200, 1798675200))  # 2026-12-31
    tm.use_registry(str(folder), cache_folder=str(tmp_path / "cache"), index=index)
    assert tm.MacAddress("00:1a:2b:3c:4d:5e").vendor == "Fernwald Instruments"
    assert tm.MacAddress("00:1a:2b:3c:4d:5e").vendor_block.also_listed == ["Marlin Telemetry"]
    assert tm.registry_date() == "2026-12-31"
    assert sorted(os.path.basename(p.split(":")[0]) for p in tm.registry_problems()) == [
        "iab.csv", "mam.csv", "oui36.csv"]
    assert os.path.isdir(tmp_path / "cache") == index


def test_find_gives_what_macfmt_finds_with_offsets():
    with open(CORPUS, "rb") as file:
        corpus = file.read()
    found = list(tm.find(corpus))
    expected = macfmt("-o", "-i", CORPUS).stdout.decode().split()
    assert [str(m.address) for m in found] == expected and len(found) > 100
    for match in found:
        assert tm.parse(corpus[match.start:match.end]) == match.address
    assert tm.find_all(corpus) == found
    # In a str the offsets count characters, not UTF-8 bytes.
    text = "Größe → lladdr 00:1a:2b:3c:4d:5e, then 0c29.0c47.d5aa."
    for match in tm.find(text):
        assert tm.parse(text[match.start:match.end]) == match.address
    assert [(str(a), s) for a, s, _ in tm.find_all(text)] == [("00:1a:2b:3c:4d:5e", 15), ("0c:29:0c:47:d5:aa", 39)]
    slaac = tm.find_all("from fe80::21a:2bff:fe3c:4d5e%eth0", slaac=True)
    assert [str(m.address) for m in slaac] == ["00:1a:2b:3c:4d:5e"]


@pytest.fixture
def key_file(tmp_path):
    path = str(tmp_path / "key")
    tm.new_key_file(path)
    return path


@pytest.mark.parametrize("keep_vendor", [False, True])
def test_pseudonyms_equal_macfmts(key_file, keep_vendor):
    with open(CORPUS, "rb") as file:
        corpus = file.read()
    args = ["--pseudonymise", key_file] + (["--keep-vendor"] if keep_vendor else [])
    expected = macfmt(*args, "-i", CORPUS).stdout
    pseudonymiser = tm.Pseudonymiser(key_file, keep_vendor=keep_vendor)
    assert pseudonymiser.rewrite(corpus) == expected
    assert pseudonymiser.rewrite(corpus.decode()) == expected.decode()
    addresses = [m.address for m in tm.find(corpus)][:50]
    one_by_one = [pseudonymiser.pseudonym(a) for a in addresses]
    assert pseudonymiser.pseudonyms(addresses) == one_by_one
    rewritten = tm.Pseudonymiser(key_file, keep_vendor).rewrite(" ".join(map(str, addresses)))
    assert [m.address for m in tm.find(rewritten)] == one_by_one and one_by_one != addresses


def test_one_pseudonymiser_shared_by_threads(key_file):
    with open(CORPUS, "rb") as file:
        corpus = file.read()
    expected = macfmt("--pseudonymise", key_file, "-i", CORPUS).stdout
    pseudonymiser = tm.Pseudonymiser(key_file)
    results = [None] * 4

    def work(i):
        results[i] = [pseudonymiser.rewrite(corpus) for _ in range(5)]

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(r == [expected] * 5 for r in results)


def test_key_files_checked_as_macfmt_checks_them(key_file, tmp_path):
    with pytest.raises(ValueError, match="never replaced|exists"):
        tm.new_key_file(key_file)
    os.chmod(key_file, 0o644)
    with pytest.raises(ValueError, match="chmod 600"):
        tm.Pseudonymiser(key_file)
    damaged = tmp_path / "damaged"
    damaged.write_text("not a key\n")
    os.chmod(damaged, 0o600)
    with pytest.raises(ValueError, match="damaged"):
        tm.Pseudonymiser(str(damaged))
    with pytest.raises(ValueError):
        tm.Pseudonymiser(str(tmp_path / "missing"))


def test_bulk_functions():
    texts = ["00:1a:2b:3c:4d:5e", "nonsense", b"000c.29ff.fe0c.47d5"]
    assert tm.parse_many(texts) == [tm.MacAddress(texts[0]), None, tm.parse(texts[2])]
    assert tm.format_many([tm.MacAddress(1), 2, "00-00-00-00-00-03"], "cisco") == [
        "0000.0000.0001", "0000.0000.0002", "0000.0000.0003"]
    with pytest.raises(ValueError):
        tm.format_many(["00:00:00:00:00:01", "bad"], "colon")


def test_bulk_work_lets_other_threads_run(key_file):
    # While one thread rewrites a large text, another keeps counting: it
    # could not if the lock were held throughout.
    text = b"lladdr 00:1a:2b:3c:4d:5e and 0c29.0c47.d5aa\n" * 100000
    pseudonymiser = tm.Pseudonymiser(key_file)
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    switch = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    counter = threading.Thread(target=count)
    counter.start()
    try:
        time.sleep(0.01)
        for work in (lambda: pseudonymiser.rewrite(text), lambda: tm.find_all(text)):
            before = counted[0]
            started = time.perf_counter()
            work()
            elapsed = time.perf_counter() - started
            # Some hundred thousand counts a second when it runs beside us;
            # a held lock leaves it a handful of switches.
            assert counted[0] - before > 1000 * elapsed * 20, (counted[0] - before, elapsed)
    finally:
        stop.set()
        counter.join()
        sys.setswitchinterval(switch)


def test_stubs_name_every_public_name():
    with open(os.path.join(os.path.dirname(tm.__file__), "__init__.pyi"), encoding="utf-8") as file:
        stubs = ast.parse(file.read())
    declared = {node.name for node in stubs.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    declared |= {target.id for node in stubs.body if isinstance(node, ast.AnnAssign) for target in [node.target]}
    assert set(tm.__all__) <= declared, set(tm.__all__) - declared
    members = {node.name: {m.name for m in node.body if isinstance(m, ast.FunctionDef)}
               for node in stubs.body if isinstance(node, ast.ClassDef) and node.name != "Match"}
    for name, names in members.items():
        public = {n for n in dir(getattr(tm, name)) if not n.startswith("_")}
        assert public <= names, (name, public - names)
