#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium over the DevTools
protocol, the page opened from file:// as a user opens it (and once served
over HTTP on 127.0.0.1).
  page_test.py WEB_DIR [MACFMT]
Exits 77 (skipped) when no Chromium is installed or WEB_DIR holds no page.
The accessibility audit runs npm's axe-core inside the page: installed with
npm ci from this folder's package-lock.json into WEB_DIR-test-deps."""

import http.server
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = ["edtMACsd", "edtMACcd", "edtMACsc", "edtMACcc", "edtMACdhcp"]
NO_OUTPUTS = ["", "", "", ""]
PAGE_FILES = {"index.html", "page.css", "page.js", "logs.js", "registries.js", "macformatter-core.js",
              "macformatter-wasm.js", "macformatter-worker.js", "vendor-data.js"}
ZERO_TO_FIVE = ["00-11-22-33-44-05", "00:11:22:33:44:05", "00:11:22:33:44:05", "001122334405"]

# The window's key-by-key table (tests/app/MainWindow_test.cpp): typed, the
# input field afterwards, the four output fields afterwards.
TYPING = [
    ("SingleDigitGroups", "1:2:3:4:5:6", "01-02-03-04-05-06",
     ["01-02-03-04-05-06", "01:02:03:04:05:06", "01:02:03:04:05:06", "010203040506"]),
    ("MixedSeparatorsAndCase", "AA:bb-Cc:dd-EE:f", "aa-bb-cc-dd-ee-0f",
     ["AA-BB-CC-DD-EE-0F", "aa:bb:cc:dd:ee:0f", "AA:BB:CC:DD:EE:0F", "aabbccddee0f"]),
    ("SixthGroupCompleteAtFirstDigit", "00-11-22-33-44-5", "00-11-22-33-44-05", ZERO_TO_FIVE),
    ("TypingOnAfterTheRewrite", "00-11-22-33-44-55", "00-11-22-33-44-055", NO_OUTPUTS),
    ("TwelveDigits", "AABBCCDDEEFF", "aa-bb-cc-dd-ee-ff",
     ["AA-BB-CC-DD-EE-FF", "aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF", "aabbccddeeff"]),
    ("ElevenDigits", "AABBCCDDEEF", "AABBCCDDEEF", NO_OUTPUTS),
    ("DotsAreNoSeparators", "aabb.ccdd.eeff", "aabb.ccdd.eeff", NO_OUTPUTS),
    ("LeadingSpace", " aa-bb-cc-dd-ee-ff", " aa-bb-cc-dd-ee-ff", NO_OUTPUTS),
    ("FullWidthDigitsAreNoDigits", "\uff11:2:3:4:5:6", "\uff11:2:3:4:5:6", NO_OUTPUTS),
]

# tests/web/sample.log: each distinct address in dash notation, how often it
# stands there, and a piece of its vendor and kind columns.
SAMPLE_ADDRESSES = [
    ("00-00-0c-9f-f0-01", "2", "Cisco", "HSRP version 2 virtual router, group 1"),
    ("00-1b-21-3a-4b-5c", "2", "Intel", "unicast, universally administered"),
    ("ff-ff-ff-ff-ff-ff", "1", "none (broadcast", "broadcast"),
    ("00-50-c2-7d-51-23", "1", "(IAB 0050C27D5/36)", "unicast"),
    ("01-00-5e-00-00-fb", "1", "IANA", "IPv4 multicast"),  # the group bit is no part of the block
    ("02-42-ac-11-00-02", "1", "none (locally administered)", "locally administered"),
]


class Page:
    def __init__(self, browser, web_dir, download_dir):
        self.b = browser
        self.web_dir = web_dir
        self.download_dir = download_dir
        self.url = "file://" + os.path.join(web_dir, "index.html")
        self.served_origins = ()  # the test's own HTTP server

    def open(self, fragment=""):
        self.b.open(self.url + fragment)

    def fields(self):
        return self.b.evaluate(f"{FIELDS!r}.map(id => document.getElementById(id).value)")

    def clipboard(self):
        return self.b.evaluate("navigator.clipboard.readText()")

    def set_clipboard(self, text):
        self.b.evaluate(f"navigator.clipboard.writeText({text!r})")

    def download(self, button, name, binary=False, timeout=10):
        """Clicks a button that downloads a file and returns the file's text
        (its bytes with binary)."""
        path = os.path.join(self.download_dir, name)
        if os.path.exists(path):
            os.remove(path)
        self.b.click(button)
        deadline = time.monotonic() + timeout
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        # Chromium writes a download under another name and renames it when whole.
        time.sleep(0.1)
        with open(path, "rb") as f:
            data = f.read()
        return data if binary else data.decode("utf-8")

    def load_key(self, key_file):
        """Chooses key_file in the page's file field, as a user does."""
        document = self.b.page("DOM.getDocument")["root"]["nodeId"]
        node = self.b.page("DOM.querySelector", nodeId=document, selector="#keyFile")["nodeId"]
        self.b.page("DOM.setFileInputFiles", nodeId=node, files=[key_file])
        name = os.path.basename(key_file)
        self.b.wait_for(f"document.getElementById('keyNote').textContent.includes({name!r})")

    def rows(self, count=None, timeout=10):
        """The listing's rows in the document, in order: their cells' texts
        (waiting until there are count of them)."""
        if count is not None:
            self.b.wait_for(f"document.querySelectorAll('.listing-body [role=row]').length === {count}", timeout)
        return self.b.evaluate("Array.from(document.querySelectorAll('.listing-body [role=row]'))"
                               ".sort((a, b) => a.ariaRowIndex - b.ariaRowIndex)"
                               ".map(r => Array.from(r.children, c => c.textContent))")

    def choose_files(self, selector, paths):
        document = self.b.page("DOM.getDocument")["root"]["nodeId"]
        node = self.b.page("DOM.querySelector", nodeId=document, selector=selector)["nodeId"]
        self.b.page("DOM.setFileInputFiles", nodeId=node, files=paths)

    def listed(self):
        return self.b.evaluate("Number(document.documentElement.dataset.listed || 0)")

    def wait_listed(self, before, timeout=30):
        self.b.wait_for(f"Number(document.documentElement.dataset.listed || 0) > {before}", timeout)

    def text(self, element_id):
        return self.b.evaluate(f"document.getElementById({element_id!r}).textContent")

    def settle(self):
        # The page's clipboard steps run one after the other; wait for the last.
        time.sleep(0.15)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: {actual!r}, expected {expected!r}")


def test_typing_key_by_key(page):
    for name, typed, expected_input, expected_outputs in TYPING:
        page.open()
        page.b.type_text(typed)
        fields = page.fields()
        equal(fields, [expected_input] + expected_outputs, name)


def test_editing_to_incomplete_and_back(page):
    page.open()
    page.b.page("Input.insertText", text="aa-bb-cc-dd-ee-ff")  # pasted: typed, it would be rewritten at its "f"
    equal(page.fields()[4], "aabbccddeeff", "pasted")
    # Deleting only the last digit would leave a complete one-digit group.
    page.b.evaluate("document.getElementById('edtMACsd').setSelectionRange(14, 17)")
    page.b.press("Backspace", "Backspace", 8)
    equal(page.fields(), ["aa-bb-cc-dd-ee"] + NO_OUTPUTS, "after deleting the last group")
    page.b.type_text(":1")
    equal(page.fields()[0::4], ["aa-bb-cc-dd-ee-01", "aabbccddee01"], "typed back")


def test_fragment_fills_the_input(page):
    page.open("#00-11-22-33-44-55")
    equal(page.fields(), ["00-11-22-33-44-55", "00-11-22-33-44-55", "00:11:22:33:44:55", "00:11:22:33:44:55",
                          "001122334455"], "fragment")
    check("(MA-L 001122/24)" in page.text("vendorBlock"), "vendor of 00-11-22")
    # Percent-encoded, and no address at all.
    page.open("#0A%3A1B%3A2C%3A3D%3A4E%3A5F")
    equal(page.fields()[0], "0a-1b-2c-3d-4e-5f", "percent-encoded fragment")
    page.open("#not-an-address")
    equal(page.fields(), ["not-an-address"] + NO_OUTPUTS, "fragment without an address")


def test_vendor_block_date_and_kind(page):
    page.open("#70:B3:D5:F2:F0:01")
    text = page.b.evaluate("['vendorBlock', 'kind', 'registry'].map(id => document.getElementById(id).textContent)")
    check("(MA-S 70B3D5F2F/36)" in text[0], f"the MA-S block wins over its MA-L: {text[0]!r}")
    equal(text[1], "unicast, universally administered", "kind")
    check("Vendors as registered on 20" in text[2], f"registry date: {text[2]!r}")
    sources = page.text("registrySources")
    check(re.search(r"built into this page, of 20\d\d-\d\d-\d\d: [\d,]+ blocks, "
                    r"used for MA-L, MA-M, MA-S, IAB", sources),
          f"the data in use: {sources!r}")
    # All four registries as the page loads them: at most 3 MB.
    size = os.path.getsize(os.path.join(page.web_dir, "vendor-data.js"))
    check(size <= 3_000_000, f"vendor data of {size:,} bytes")
    page.open("#02:00:00:00:00:01")
    check("locally administered" in page.b.evaluate("document.getElementById('vendor').textContent"),
          "a locally administered address is named as such instead of a vendor")


def test_clicks_copy_and_double_click_loads(page):
    page.open()
    page.b.type_text("0a1b2c3d4e5f")
    for field, text in [("edtMACcd", "0A-1B-2C-3D-4E-5F"), ("edtMACsc", "0a:1b:2c:3d:4e:5f"),
                        ("edtMACcc", "0A:1B:2C:3D:4E:5F"), ("edtMACdhcp", "0a1b2c3d4e5f"),
                        ("btnCPsd", "0a-1b-2c-3d-4e-5f")]:
        page.b.click(field)
        page.settle()
        equal(page.clipboard(), text, f"click on {field}")
    # Ctrl+3 copies the third field, as in the window.
    page.b.press("3", "Digit3", 0x33, modifiers=2)
    page.settle()
    equal(page.clipboard(), "0a:1b:2c:3d:4e:5f", "Ctrl+3")
    # A double click on an output copies it, then loads it into the input.
    page.b.evaluate("document.getElementById('edtMACsd').value = 'x'")
    page.b.click("edtMACcc", count=2)
    page.settle()
    equal(page.clipboard(), "0A:1B:2C:3D:4E:5F", "double click copied first")
    equal(page.fields()[0], "0a-1b-2c-3d-4e-5f", "then loaded")
    # A text with one line break at its end is an address, with two it is not.
    page.set_clipboard("11:22:33:44:55:66\r\n")
    page.b.click("edtMACsd", count=2)
    page.settle()
    equal(page.fields()[0::4], ["11-22-33-44-55-66", "112233445566"], "one trailing line break")
    page.set_clipboard("11:22:33:44:55:66\n\n")
    page.b.click("edtMACsd", count=2)
    page.settle()
    equal(page.fields()[1:], NO_OUTPUTS, "two trailing line breaks")
    # An empty field puts an empty text on the clipboard.
    page.b.evaluate("document.getElementById('edtMACsd').value = ''")
    page.b.evaluate("document.getElementById('edtMACsd').dispatchEvent(new Event('input'))")
    page.set_clipboard("kept?")
    page.b.click("edtMACcc")
    page.settle()
    equal(page.clipboard(), "", "click on an empty field")


def test_keyboard_and_names_as_in_the_window(page):
    page.open()
    equal(page.b.evaluate("document.activeElement.id"), "edtMACsd", "focus at start")
    tab_stops = page.b.evaluate(f"{FIELDS!r}.concat(['btnCPsd', 'btnHelp'])"
                                ".filter(id => document.getElementById(id).tabIndex >= 0)")
    equal(tab_stops, ["edtMACsd"], "the input is the window's only tab stop")
    names = page.b.evaluate("Array.from(document.querySelectorAll('#frmMain input, #frmMain button'),"
                            " e => e.getAttribute('aria-label'))")
    equal(names, ["MAC address", "Copy the input field", "Upper case with dashes", "Lower case with colons",
                  "Upper case with colons", "Twelve digits without separators", "Help"], "accessible names")
    page.b.press("F1", "F1", 0x70)
    check(page.b.evaluate("document.getElementById('helpDialog').open"), "F1 opens the help")


def test_sample_log_addresses_found(page):
    with open(os.path.join(HERE, "sample.log"), encoding="utf-8") as f:
        log = f.read()
    page.open()
    page.b.evaluate("document.getElementById('logText').focus()")
    page.b.page("Input.insertText", text=log)
    rows = page.rows(6)
    equal([r[0] for r in rows], [a[0] for a in SAMPLE_ADDRESSES], "addresses in order of appearance")
    for row, (address, times, vendor, kind) in zip(rows, SAMPLE_ADDRESSES):
        equal(row[1], times, f"times of {address}")
        check(vendor in row[2], f"vendor of {address}: {row[2]!r}")
        check(kind in row[3], f"kind of {address}: {row[3]!r}")
    equal(page.b.evaluate("document.getElementById('logSummary').textContent"),
          "8 addresses found, 6 distinct", "summary")
    page.b.evaluate("(() => { const s = document.getElementById('logFormat');"
                    " s.value = String([...s.options].findIndex(o => o.text === 'cisco'));"
                    " s.dispatchEvent(new Event('change')); })()")
    equal(page.rows(6)[0][0], "0000.0c9f.f001", "the chosen notation")


def test_pseudonyms_under_a_key_file(page, download_dir):
    page.open()
    key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n"
    key_file = os.path.join(download_dir, "keys", "given.key")
    os.makedirs(os.path.dirname(key_file), exist_ok=True)
    with open(key_file, "w", encoding="ascii") as f:
        f.write(key)
    text = "lease 00:1b:21:3a:4b:5c to host; ARP 00-00-0C-9F-F0-01\n"
    page.b.evaluate(f"document.getElementById('logText').value = {text!r}")

    made = page.download("btnDownload", "pseudonymised.txt")
    check(made != text and made.startswith("lease ") and "to host; ARP " in made, f"pseudonymised: {made!r}")
    made_key = page.download("btnSaveKey", "macfmt.key")
    check(len(made_key.strip()) == 64, f"the page's key file: {made_key!r}")

    page.load_key(key_file)
    first = page.download("btnDownload", "pseudonymised.txt")
    second = page.download("btnDownload", "pseudonymised.txt")
    equal(second, first, "one key gives one result")
    check(first != made, "another key gives other pseudonyms")
    # The upper-case address stays upper case, and the key file saved is the one loaded.
    check(first.split("ARP ")[1].strip().upper() == first.split("ARP ")[1].strip(), f"notation kept: {first!r}")
    equal(page.download("btnSaveKey", "given.key"), key, "saved key")


def lease_log(path, hosts, lines, line_break="\n"):
    """A DHCP server's log of `lines` lines over `hosts` hosts; returns how
    often each address stands in it."""
    rng = random.Random(20270105)
    # Unicast, universally or locally administered.
    addresses = [":".join(f"{rng.randrange(256) & (0xFE if i == 0 else 0xFF):02x}" for i in range(6))
                 for _ in range(hosts)]
    counts = {}
    with open(path, "w", encoding="ascii", newline="") as f:
        for n in range(lines):
            host = addresses[n % hosts] if n < hosts else rng.choice(addresses)
            counts[host] = counts.get(host, 0) + 1
            f.write(f"Jan  5 06:{n % 60:02d}:{n % 59:02d} gw dhcpd[812]: DHCPACK on 10.0.{n % 250}.{n % 200 + 1}"
                    f" to {host} via eth0{line_break}")
    return counts


def test_log_file_in_pieces(page, work):
    # Over 4 MiB, so that the worker reads it in more than one piece and
    # addresses stand across the cuts; 3,000 distinct addresses.
    path = os.path.join(work, "dhcpd.log")
    counts = lease_log(path, 3000, 62000)
    check(os.path.getsize(path) > 4.5 * 2**20, "the log spans two pieces")
    page.open()
    before = page.listed()
    page.choose_files("#log-file", [path])
    page.wait_listed(before)
    equal(page.text("logSummary"), f"{sum(counts.values()):,} addresses found, {len(counts):,} distinct", "summary")
    # Only the rows in view are in the document, and they follow the scroll.
    in_document = page.b.evaluate("document.querySelectorAll('.listing-body [role=row]').length")
    check(0 < in_document <= 60, f"{in_document} rows in the document for 3,000")
    equal(page.b.evaluate("document.getElementById('logAddresses').getAttribute('aria-rowcount')"), "3001", "row count")
    first = page.rows()[0]
    equal(first[0], next(iter(counts)).replace(":", "-"), "first row: the first address found")
    equal(first[1], str(counts[next(iter(counts))]), "its count")
    page.b.evaluate("(() => { const t = document.getElementById('logAddresses'); t.scrollTop = t.scrollHeight; })()")
    page.b.wait_for("Array.from(document.querySelectorAll('.listing-body [role=row]'))"
                    ".some(r => r.ariaRowIndex === '3001')")
    last = list(counts)[-1].replace(":", "-")
    check(any(row[0] == last for row in page.rows()), "the last address found is in view at the end")

    # Sorted by count (most frequent first), by address, and filtered by vendor.
    page.b.evaluate("document.querySelector('[data-sort=count]').click()")
    page.wait_listed(page.listed() - 1)
    page.b.wait_for("document.querySelector('[data-sort=count]').parentElement.ariaSort === 'descending'")
    top = max(counts.values())
    page.b.wait_for(f"document.querySelector('.listing-body [role=row][aria-rowindex=\"2\"] .col-count')"
                    f"?.textContent === {str(top)!r}")
    page.b.evaluate("document.querySelector('[data-sort=address]').click()")
    smallest = min(counts).replace(":", "-")
    page.b.wait_for(f"document.querySelector('.listing-body [role=row][aria-rowindex=\"2\"] .col-address')"
                    f"?.textContent === {smallest!r}")
    locally = sum(1 for a in counts if int(a[:2], 16) & 2)
    page.b.evaluate("(() => { const f = document.getElementById('logFilter'); f.value = 'locally';"
                    " f.dispatchEvent(new Event('input')); })()")
    page.b.wait_for(f"document.getElementById('logSummary').textContent.endsWith(', {locally:,} shown')")
    totals = page.b.evaluate("Array.from(document.querySelectorAll('#totalsTable tbody tr'),"
                             " r => Array.from(r.cells, c => c.textContent))")
    check(locally > 0 and totals, "totals shown")
    equal(totals[0][:2], ["none (locally administered)", f"{locally:,}"], "totals by vendor of the rows shown")


def test_pseudonymised_file_streamed_as_macfmt(page, macfmt, work):
    # A file with CR LF line breaks, over a piece long: the download is
    # macfmt's output byte for byte, CR LF kept.
    path = os.path.join(work, "crlf.log")
    lease_log(path, 500, 50000, line_break="\r\n")
    key_file = os.path.join(work, "stream.key")
    subprocess.run([macfmt, "--new-key", key_file], check=True, capture_output=True)
    page.open()
    page.load_key(key_file)
    before = page.listed()
    page.choose_files("#log-file", [path])
    page.wait_listed(before)
    from_page = page.download("btnDownload", "crlf.pseudonymised.log", binary=True, timeout=30)
    with open(path, "rb") as f:
        from_macfmt = subprocess.run([macfmt, "--pseudonymise", key_file], stdin=f, capture_output=True,
                                     check=True).stdout
    check(from_page.count(b"\r\n") == 50000, "CR LF kept in the download")
    check(from_page == from_macfmt, "the page's download is macfmt's output")


def test_paste_keeps_line_breaks_and_typing_waits(page):
    page.open()
    text = "lease 00:1b:21:3a:4b:5c\r\nARP 00-00-0C-9F-F0-01\r\n"
    page.set_clipboard(text)
    page.b.evaluate("document.getElementById('logText').focus()")
    before = page.listed()
    page.b.page("Input.dispatchKeyEvent", type="rawKeyDown", key="v", code="KeyV", windowsVirtualKeyCode=0x56,
                modifiers=2, commands=["paste"])
    page.b.page("Input.dispatchKeyEvent", type="keyUp", key="v", code="KeyV", windowsVirtualKeyCode=0x56, modifiers=2)
    page.wait_listed(before)
    equal(page.text("logSummary"), "2 addresses found, 2 distinct", "pasted text listed")
    made = page.download("btnDownload", "pseudonymised.txt")
    equal(made.count("\r\n"), 2, f"CR LF kept: {made!r}")
    # Typing lists the text once it pauses, not at every key.
    page.b.evaluate("(() => { const t = document.getElementById('logText'); t.focus();"
                    " t.setSelectionRange(t.value.length, t.value.length); })()")
    before = page.listed()
    page.b.type_text(" and 00:11:22:33:44:55 too")
    page.wait_listed(before)
    time.sleep(0.4)
    equal(page.listed(), before + 1, "one listing for a burst of keys")
    equal(page.text("logSummary"), "3 addresses found, 3 distinct", "typed text listed")


def test_registry_csv_opened_and_kept(page, work):
    folder = os.path.join(work, "registry")
    os.makedirs(folder, exist_ok=True)
    csv = os.path.join(folder, "oui.csv")
    with open(csv, "w", encoding="utf-8", newline="") as f:
        f.write("Registry,Assignment,Organization Name,Organization Address\r\n"
                "MA-L,FCFA21,Newer Blocks Ltd,1 Lane Town GB\r\n"
                "MA-L,001B21,Intel Corporate,Hillsboro US\r\n")
    stamp = time.mktime((2099, 12, 1, 12, 0, 0, 0, 0, -1))
    os.utime(csv, (stamp, stamp))
    page.open("#fc:fa:21:00:00:01")
    check("not in the registry of 20" in page.text("vendor"), f"unknown before: {page.text('vendor')!r}")
    page.choose_files("#registry-file", [csv])
    page.b.wait_for("document.getElementById('vendor').textContent === 'Newer Blocks Ltd'")
    equal(page.text("vendorBlock"), " (MA-L FCFA21/24)", "block of the opened file")
    # Kept for later visits: a fresh load of the page uses it, and says so.
    page.open("#fc:fa:21:00:00:01")
    page.b.wait_for("document.getElementById('vendor').textContent === 'Newer Blocks Ltd'")
    sources = page.text("registrySources")
    check("oui.csv (opened in this browser), of 2099-12-01: 2 blocks, used for MA-L" in sources, sources)
    check("used for MA-M, MA-S, IAB" in sources, f"the page's own data still serves the others: {sources}")
    # An MA-L block the opened file lacks is unknown now, dated by that file.
    page.open("#00:00:0c:00:00:01")
    equal(page.text("vendor"), "not in the registry of 2099-12-01", "the date beside an unknown vendor")
    page.b.click("btnForgetRegistry")
    page.b.wait_for("document.getElementById('vendor').textContent.startsWith('Cisco')")
    page.open()
    check("opened" not in page.text("registrySources"), "forgotten")


def test_dropped_files(page, work):
    # A log and a registry file dropped together: each goes where it belongs.
    csv = os.path.join(work, "dropped", "oui.csv")
    os.makedirs(os.path.dirname(csv), exist_ok=True)
    with open(csv, "w", encoding="utf-8") as f:
        f.write("Registry,Assignment,Organization Name,Organization Address\nMA-L,FCFA21,Dropped Ltd,Here\n")
    page.open()
    before = page.listed()
    data = {"items": [], "files": [os.path.join(HERE, "sample.log"), csv], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        page.b.page("Input.dispatchDragEvent", type=kind, x=200, y=200, data=data)
    page.wait_listed(before)
    equal(page.text("logSummary"), "8 addresses found, 6 distinct", "the dropped log listed")
    page.b.wait_for("document.getElementById('registrySources').textContent.includes('oui.csv')")
    page.b.click("btnForgetRegistry")
    page.b.wait_for("!document.getElementById('registrySources').textContent.includes('oui.csv')")


def test_announcements_and_double_click(page):
    page.open()
    page.b.type_text("00-1a-2b-3c-4d")
    equal(page.b.evaluate("document.getElementById('announcement').getAttribute('aria-live')"), "polite", "live region")
    equal(page.text("announcement"), "Not an address: five groups; an address has six.",
          f"the reason, as in the tooltip, for {page.fields()[0]!r}")
    page.b.type_text("-5")  # complete at the first digit of the sixth group
    announced = page.text("announcement")
    check(announced.startswith("Vendor: ") and "Kind: unicast, universally administered" in announced, announced)
    # The window reads the clipboard's text as it stands: two line breaks at
    # the end make it no address, and the field keeps them.
    page.set_clipboard("00:11:22:33:44:55\n\n")
    page.b.click("edtMACsd", count=2)
    page.settle()
    equal(page.fields(), ["00:11:22:33:44:55\u240a\u240a"] + NO_OUTPUTS, "two trailing line breaks")
    equal(page.text("reading"), "Not an address: more than one line break at the end; one is allowed.", "why")
    # Typing on keeps reading the held line breaks, as the window's field does.
    page.b.press("Backspace", "Backspace", 8)
    equal(page.fields(), ["00-11-22-33-44-55"] + ["00-11-22-33-44-55", "00:11:22:33:44:55", "00:11:22:33:44:55",
                                                  "001122334455"], "one line break left: an address")
    page.b.click("btnCPsd")
    page.settle()
    equal(page.clipboard(), "00-11-22-33-44-55", "copied")


def test_key_download_tells_chmod(page):
    page.open()
    page.download("btnSaveKey", "macfmt.key")
    check(page.b.evaluate("!document.getElementById('keyAdvice').hidden"), "the advice is shown")
    check("chmod 600 macfmt.key" in page.text("keyAdvice"), page.text("keyAdvice"))


LAYOUT_PROBE = r"""(() => {
  const problems = [];
  const root = document.documentElement;
  if (root.scrollWidth > window.innerWidth) problems.push(`page ${root.scrollWidth} px wide`);
  for (const id of ["edtMACsd", "edtMACcd", "edtMACsc", "edtMACcc", "edtMACdhcp"]) {
    const f = document.getElementById(id);
    if (f.scrollWidth > f.clientWidth) problems.push(`${id} cuts ${f.value}`);
  }
  const visible = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && !e.closest("[hidden], dialog:not([open])");
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) {
    const e = walker.currentNode.parentElement;
    if (!walker.currentNode.textContent.trim() || !visible(e) || e.closest(".visually-hidden")) continue;
    const size = parseFloat(getComputedStyle(e).fontSize);
    if (size < 16) problems.push(`${size} px text: ${walker.currentNode.textContent.trim().slice(0, 30)}`);
    const r = (e.closest("[role=cell]") || e).getBoundingClientRect();
    if (r.right > window.innerWidth + 0.5)
      problems.push(`beyond the right edge: ${walker.currentNode.textContent.trim().slice(0, 30)}`);
  }
  const targets = "button, select, summary, label.button, label.check, input:not([type=file]):not([type=checkbox])";
  for (const e of document.querySelectorAll(targets)) {
    if (!visible(e)) continue;
    const r = e.getBoundingClientRect();
    if (r.height < 44 || r.width < 44)
      problems.push(`target ${e.id || e.textContent.trim().slice(0, 20)} ${Math.round(r.width)}x${Math.round(r.height)}`);
  }
  return problems;
})()"""


def set_viewport(page, width, scheme):
    page.b.page("Emulation.setDeviceMetricsOverride", width=width, height=900, deviceScaleFactor=1,
                mobile=width < 700)
    page.b.page("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": scheme}])


def fill_for_layout(page):
    page.open("#D8-3A-DD-BB-CC-DD")
    with open(os.path.join(HERE, "sample.log"), encoding="utf-8") as f:
        log = f.read()
    before = page.listed()
    page.b.evaluate("document.getElementById('logText').focus()")
    page.b.page("Input.insertText", text=log)
    page.wait_listed(before)
    page.b.evaluate("document.getElementById('totals').open = true")


def test_every_width_and_scheme(page):
    try:
        for width in (320, 390, 768, 1280):
            set_viewport(page, width, "light")
            fill_for_layout(page)
            equal(page.b.evaluate(LAYOUT_PROBE), [], f"layout at {width} px")
        set_viewport(page, 390, "dark")
        fill_for_layout(page)
        colours = page.b.evaluate("[getComputedStyle(document.body).backgroundColor,"
                                  " getComputedStyle(document.body).color]")
        luminance = [sum(int(v) for v in re.findall(r"\d+", c)[:3]) for c in colours]
        check(luminance[0] < 150 < luminance[1], f"dark scheme: {colours}")
    finally:
        page.b.page("Emulation.clearDeviceMetricsOverride")
        page.b.page("Emulation.setEmulatedMedia", features=[])


def axe_source(web_dir):
    """axe-core's script, installed by npm ci from this folder's lock file."""
    deps = os.path.abspath(web_dir.rstrip("/") + "-test-deps")
    script = os.path.join(deps, "node_modules", "axe-core", "axe.min.js")
    lock = os.path.join(HERE, "package-lock.json")
    installed_lock = os.path.join(deps, "package-lock.json")
    fresh = os.path.exists(script) and os.path.exists(installed_lock) and \
        open(installed_lock, "rb").read() == open(lock, "rb").read()
    if not fresh:
        npm = shutil.which("npm")
        check(npm, "npm is needed for the accessibility audit (scripts/install-deps test)")
        os.makedirs(deps, exist_ok=True)
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(HERE, name), os.path.join(deps, name))
        subprocess.run([npm, "ci", "--ignore-scripts", "--no-audit", "--no-fund", "--loglevel=error"], cwd=deps,
                       check=True, capture_output=True, timeout=240)
    with open(script, encoding="utf-8") as f:
        return f.read()


def test_accessibility_audit(page):
    source = axe_source(page.web_dir)
    try:
        for width, scheme in ((1280, "light"), (390, "dark")):
            set_viewport(page, width, scheme)
            fill_for_layout(page)
            page.b.evaluate(source + "\n;0")
            violations = page.b.evaluate(
                "axe.run(document, { resultTypes: ['violations'], preload: false }).then(r => r.violations.map(v =>"
                " `${v.id}: ${v.nodes.length} (${v.nodes.slice(0, 2).map(n => n.target.join(' ')).join(', ')})`))")
            equal(violations, [], f"axe-core at {width} px, {scheme}")
    finally:
        page.b.page("Emulation.clearDeviceMetricsOverride")
        page.b.page("Emulation.setEmulatedMedia", features=[])


def test_served_over_http_asks_for_nothing_else(page):
    asked = []

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=page.web_dir, **kwargs)

        def log_message(self, *args):
            asked.append(self.path)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        origin = f"http://127.0.0.1:{server.server_address[1]}/"
        page.served_origins += (origin,)
        page.b.open(origin + "index.html")
        time.sleep(0.5)
    finally:
        server.shutdown()
        server.server_close()
    paths = {path.split("?")[0] for path in asked}
    check("/index.html" in paths, f"requests served: {sorted(paths)}")
    equal(sorted(paths - {"/" + name for name in PAGE_FILES}), [], "requests beyond the page's files")


def test_no_network_request(page):
    # Nothing the page did in the whole run was refused or failed: the
    # browser reported no error (a refused request, a script error).
    errors = [e["params"]["entry"]["text"][:200] for e in page.b.events
              if e["method"] == "Log.entryAdded" and e["params"]["entry"]["level"] == "error"]
    errors += [e["params"]["exceptionDetails"].get("text", "") for e in page.b.events
               if e["method"] == "Runtime.exceptionThrown"]
    equal(errors, [], "errors the browser reported")
    # The policy forbids what the page might try. Every request of the whole
    # run was recorded: only the page's own files were read.
    page.open()
    refused = page.b.evaluate("fetch('http://127.0.0.1:9/').then(() => 'fetched', e => 'refused')")
    equal(refused, "refused", "fetch under the page's policy")
    requests = [e["params"]["request"]["url"] for e in page.b.events if e["method"] == "Network.requestWillBeSent"]
    check(any(url.endswith("/vendor-data.js") for url in requests), "requests were recorded")
    outside = [url for url in requests if not url.startswith(("file://", "data:", "blob:") + page.served_origins)]
    equal(outside, [], "requests that left the page's folder")
    files = {url.split("#")[0].rsplit("/", 1)[1] for url in requests if url.startswith("file://")}
    check(files <= PAGE_FILES, f"files loaded: {sorted(files)}")


def main():
    if len(sys.argv) < 2:
        print("usage: page_test.py WEB_DIR [MACFMT]", file=sys.stderr)
        return 2
    web_dir = os.path.abspath(sys.argv[1])
    macfmt = sys.argv[2] if len(sys.argv) > 2 else None
    chromium = cdp.find_chromium()
    if not chromium:
        print("skipped: no chromium installed")
        return cdp.SKIP
    if not os.path.exists(os.path.join(web_dir, "index.html")):
        print(f"skipped: no web page built in {web_dir}")
        return cdp.SKIP

    passed = failed = 0
    with tempfile.TemporaryDirectory() as download_dir, tempfile.TemporaryDirectory() as work, \
            cdp.Browser(chromium) as browser:
        browser.page("Page.enable")
        browser.page("Network.enable")
        browser.page("Runtime.enable")
        browser.page("Log.enable")
        browser.page("Emulation.setFocusEmulationEnabled", enabled=True)
        browser.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=download_dir)
        page = Page(browser, web_dir, download_dir)
        tests = [
            ("typing key by key", lambda: test_typing_key_by_key(page)),
            ("editing to incomplete and back", lambda: test_editing_to_incomplete_and_back(page)),
            ("fragment fills the input", lambda: test_fragment_fills_the_input(page)),
            ("vendor, block, date and kind", lambda: test_vendor_block_date_and_kind(page)),
            ("clicks copy, double click loads", lambda: test_clicks_copy_and_double_click_loads(page)),
            ("keyboard and names", lambda: test_keyboard_and_names_as_in_the_window(page)),
            ("sample log's addresses found", lambda: test_sample_log_addresses_found(page)),
            ("pseudonyms under a key file", lambda: test_pseudonyms_under_a_key_file(page, download_dir)),
            ("log file read in pieces, listed, sorted, filtered", lambda: test_log_file_in_pieces(page, work)),
            ("paste keeps CR LF, typing waits",
             lambda: test_paste_keeps_line_breaks_and_typing_waits(page)),
            ("registry CSV opened and kept", lambda: test_registry_csv_opened_and_kept(page, work)),
            ("dropped log and registry files", lambda: test_dropped_files(page, work)),
            ("announcements and the double click", lambda: test_announcements_and_double_click(page)),
            ("key download tells chmod 600", lambda: test_key_download_tells_chmod(page)),
            ("every width and scheme", lambda: test_every_width_and_scheme(page)),
            ("accessibility audit", lambda: test_accessibility_audit(page)),
            ("served over HTTP", lambda: test_served_over_http_asks_for_nothing_else(page)),
        ]
        if macfmt:
            tests.append(("same pseudonyms as macfmt", lambda: test_same_pseudonyms_as_macfmt(page, macfmt, download_dir)))
            tests.append(("pseudonymised file streamed as macfmt's",
                          lambda: test_pseudonymised_file_streamed_as_macfmt(page, macfmt, work)))
        only = os.environ.get("WEB_PAGE_TESTS")
        if only:
            tests = [(name, run) for name, run in tests if any(word in name for word in only.split(","))]
        for name, run in tests:
            try:
                run()
                passed += 1
                print(f"ok    {name}")
            except Exception as error:  # one failure does not stop the others
                failed += 1
                print(f"FAIL  {name}: {error}")
                if not isinstance(error, AssertionError):
                    traceback.print_exc()
        try:
            test_no_network_request(page)
            passed += 1
            print("ok    no network request")
        except Exception as error:
            failed += 1
            print(f"FAIL  no network request: {error}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def test_same_pseudonyms_as_macfmt(page, macfmt, download_dir):
    # A key that macfmt made, loaded into the page: the page's download is
    # what macfmt writes, with the vendor kept and without.
    key_file = os.path.join(download_dir, "keys", "from-macfmt.key")
    os.makedirs(os.path.dirname(key_file), exist_ok=True)
    subprocess.run([macfmt, "--new-key", key_file], check=True, capture_output=True)
    with open(os.path.join(HERE, "sample.log"), encoding="utf-8") as f:
        text = f.read()
    page.open()
    page.b.evaluate(f"document.getElementById('logText').value = {text!r}")
    page.load_key(key_file)
    for keep_vendor in (False, True):
        page.b.evaluate(f"document.getElementById('keepVendor').checked = {str(keep_vendor).lower()}")
        from_page = page.download("btnDownload", "pseudonymised.txt")
        command = [macfmt, "--pseudonymise", key_file] + (["--keep-vendor"] if keep_vendor else [])
        from_macfmt = subprocess.run(command, input=text.encode(), capture_output=True, check=True).stdout.decode()
        equal(from_page, from_macfmt, f"page and macfmt under one key (keep vendor: {keep_vendor})")
        check(from_page != text, "addresses were replaced")


if __name__ == "__main__":
    sys.exit(main())
