#!/usr/bin/env python3
"""The web page in a real browser: headless Chromium over the DevTools
protocol, the page opened from file:// as a user opens it.
  page_test.py WEB_DIR
Exits 77 (skipped) when no Chromium is installed or WEB_DIR holds no page."""

import os
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = ["edtMACsd", "edtMACcd", "edtMACsc", "edtMACcc", "edtMACdhcp"]
NO_OUTPUTS = ["", "", "", ""]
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
    ("ff-ff-ff-ff-ff-ff", "1", "", "broadcast"),
    ("00-50-c2-7d-51-23", "1", "(IAB 0050C27D5/36)", "unicast"),
    ("01-00-5e-00-00-fb", "1", "IANA", "IPv4 multicast"),  # the group bit is no part of the block
    ("02-42-ac-11-00-02", "1", "", "locally administered"),
]


class Page:
    def __init__(self, browser, web_dir, download_dir):
        self.b = browser
        self.web_dir = web_dir
        self.download_dir = download_dir
        self.url = "file://" + os.path.join(web_dir, "index.html")

    def open(self, fragment=""):
        self.b.open(self.url + fragment)

    def fields(self):
        return self.b.evaluate(f"{FIELDS!r}.map(id => document.getElementById(id).value)")

    def clipboard(self):
        return self.b.evaluate("navigator.clipboard.readText()")

    def set_clipboard(self, text):
        self.b.evaluate(f"navigator.clipboard.writeText({text!r})")

    def download(self, button, name):
        """Clicks a button that downloads a file and returns the file's text."""
        path = os.path.join(self.download_dir, name)
        if os.path.exists(path):
            os.remove(path)
        self.b.click(button)
        deadline = time.monotonic() + 10
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.1)
        with open(path, "rb") as f:
            return f.read().decode("utf-8")

    def load_key(self, key_file):
        """Chooses key_file in the page's file field, as a user does."""
        document = self.b.page("DOM.getDocument")["root"]["nodeId"]
        node = self.b.page("DOM.querySelector", nodeId=document, selector="#keyFile")["nodeId"]
        self.b.page("DOM.setFileInputFiles", nodeId=node, files=[key_file])
        name = os.path.basename(key_file)
        self.b.wait_for(f"document.getElementById('keyNote').textContent.includes({name!r})")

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
    check("(MA-L 001122/24)" in page.b.evaluate("document.getElementById('vendor').textContent"),
          "vendor of 00-11-22")
    # Percent-encoded, and no address at all.
    page.open("#0A%3A1B%3A2C%3A3D%3A4E%3A5F")
    equal(page.fields()[0], "0a-1b-2c-3d-4e-5f", "percent-encoded fragment")
    page.open("#not-an-address")
    equal(page.fields(), ["not-an-address"] + NO_OUTPUTS, "fragment without an address")


def test_vendor_block_date_and_kind(page):
    page.open("#70:B3:D5:F2:F0:01")
    text = page.b.evaluate("['vendor', 'kind', 'registry'].map(id => document.getElementById(id).textContent)")
    check("(MA-S 70B3D5F2F/36)" in text[0], f"the MA-S block wins over its MA-L: {text[0]!r}")
    equal(text[1], "unicast, universally administered", "kind")
    check("of 20" in text[2] and "blocks" in text[2], f"registry date: {text[2]!r}")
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
    page.b.wait_for("document.querySelectorAll('#logAddresses tbody tr').length > 0")
    rows = page.b.evaluate("Array.from(document.querySelectorAll('#logAddresses tbody tr'),"
                           " r => Array.from(r.cells, c => c.textContent))")
    equal([r[0] for r in rows], [a[0] for a in SAMPLE_ADDRESSES], "addresses in order of appearance")
    for row, (address, times, vendor, kind) in zip(rows, SAMPLE_ADDRESSES):
        equal(row[1], times, f"times of {address}")
        check(vendor in row[2] and (vendor or row[2] == ""), f"vendor of {address}: {row[2]!r}")
        check(kind in row[3], f"kind of {address}: {row[3]!r}")
    equal(page.b.evaluate("document.getElementById('logSummary').textContent"),
          "8 addresses found, 6 distinct", "summary")
    page.b.evaluate("(() => { const s = document.getElementById('logFormat');"
                    " s.value = String([...s.options].findIndex(o => o.text === 'cisco'));"
                    " s.dispatchEvent(new Event('change')); })()")
    equal(page.b.evaluate("document.querySelector('#logAddresses tbody td').textContent"), "0000.0c9f.f001",
          "the chosen notation")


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
    outside = [url for url in requests if not url.startswith(("file://", "data:", "blob:"))]
    equal(outside, [], "requests that left the page's folder")
    files = {url.split("#")[0].rsplit("/", 1)[1] for url in requests if url.startswith("file://")}
    check(files <= {"index.html", "page.css", "page.js", "macformatter-core.js", "macformatter-wasm.js",
                    "vendor-data.js"},
          f"files loaded: {sorted(files)}")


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
    with tempfile.TemporaryDirectory() as download_dir, cdp.Browser(chromium) as browser:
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
        ]
        if macfmt:
            tests.append(("same pseudonyms as macfmt", lambda: test_same_pseudonyms_as_macfmt(page, macfmt, download_dir)))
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
