#!/usr/bin/python3
"""The web page in headless Chromium, opened from file://.

    bench/web_page_bench.py [BUILD_DIR] [ROUNDS] [SIZES_KB]

Start-up: until the page is interactive (its script has loaded the
WebAssembly and the vendor data, filled the fields' choices and focused the
input), from the navigation's start, in a fresh browser profile each round
(nothing cached) and again as a reload; the peer is a bare page with one
input field and a script, timed the same way in the same browser, the two
alternating.

Extraction: a pasted text of 100 kB, 1 MB and 10 MB, of ip neigh and arp -a
lines (bench/macfmt_generate.py; nearly every address another) and of a DHCP
server's log (2,000 hosts); the page's own step (the text to UTF-8 into the
library's buffer, every address found, each distinct one with its notation,
vendor and kind) in MB/s, warm; and the way a paste goes, through the
worker to the listing drawn, in ms. The peer
is the regular expression a page without the library would use, over the
same text in the same page, collecting distinct addresses alike.

Files: a 10 MB and a 200 MB file of each kind opened in the page (its
file input, as a user opens one), read in pieces by the page's worker and
listed, from the file's choosing to the listing drawn, with the longest
time the page's own thread was held meanwhile (the browser's long tasks)
and the worker's memory after it (the library's memory, which only grows:
its peak in that page so far);
the peer, in the same page, reads the same file as one text and runs the
same regular expression over it.

Prints medians with [lowest..highest] and the ratios.
Pastes: 10 and 100 MB pasted into the text area (Ctrl+V), from the key to
the listing drawn, with the longest hold of the page.

    FILE_SIZES_MB=10,200 FILE_ROUNDS=5 to change the files' part.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # no __pycache__ in the tree for the modules below
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "bench"))
from bench_arguments import build_and_rounds  # noqa: E402

BUILD, ROUNDS = build_and_rounds(7)
SIZES_KB = [int(s) for s in sys.argv[3].split(",")] if len(sys.argv) > 3 else [100, 1000, 10000]
# The files: 10 and 200 MB, or the largest text's size when the sizes are given (bench/smoke.sh).
FILE_SIZES_MB = [float(s) for s in os.environ.get(
    "FILE_SIZES_MB", "10,200" if len(sys.argv) <= 3 else str(max(SIZES_KB) / 1000)).split(",")]
FILE_ROUNDS = int(os.environ.get("FILE_ROUNDS", str(min(ROUNDS, 5))))
PASTE_SIZES_MB = [10, 100] if len(sys.argv) <= 3 else [max(SIZES_KB) / 1000]
PAGE = os.path.join(BUILD, "web", "index.html")

PEER_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>peer</title>
<script src="peer.js" defer></script></head><body><input id="field"></body></html>"""
PEER_SCRIPT = """document.getElementById("field").focus();
document.documentElement.dataset.readyMs = String(performance.now());
document.documentElement.dataset.ready = "true";"""

# Six groups of two digits split by ":" or "-" with words around them, the
# distinct ones kept with a count: what a page without the library would do.
REGEX_PEER = r"""(text => {
  const seen = new Map();
  let found = 0;
  for (const m of text.matchAll(/(?<![0-9A-Za-z_])[0-9a-f]{2}([:-])[0-9a-f]{2}(?:\1[0-9a-f]{2}){4}(?![0-9A-Za-z_:-])/gi)) {
    ++found;
    const key = m[0].toLowerCase().replaceAll("-", ":");
    seen.set(key, (seen.get(key) || 0) + 1);
  }
  return found + seen.size;
})"""


def spread(values, digits=1):
    return f"{statistics.median(values):.{digits}f} [{min(values):.{digits}f}..{max(values):.{digits}f}]"


def ready_ms(browser, url, reload=False):
    if reload:
        browser.page("Page.reload", ignoreCache=False)
        browser.wait_for("document.documentElement?.dataset.ready === 'true'")
    else:
        browser.open(url)
    return float(browser.evaluate("document.documentElement.dataset.readyMs"))


def startup(chromium, peer_url):
    ours_fresh, peer_fresh, ours_reload, peer_reload = [], [], [], []
    for round_number in range(ROUNDS):
        order = [("ours", "file://" + PAGE), ("peer", peer_url)]
        if round_number % 2:
            order.reverse()
        for name, url in order:
            with cdp.Browser(chromium) as browser:
                browser.page("Page.enable")
                fresh = ready_ms(browser, url)
                reloaded = ready_ms(browser, url, reload=True)
            (ours_fresh if name == "ours" else peer_fresh).append(fresh)
            (ours_reload if name == "ours" else peer_reload).append(reloaded)
    print("start-up until interactive, ms from the navigation's start (median [lowest..highest]):")
    print(f"  fresh profile  ours {spread(ours_fresh)}   bare page {spread(peer_fresh)}   "
          f"ours - bare {statistics.median(ours_fresh) - statistics.median(peer_fresh):.1f} ms")
    print(f"  reload         ours {spread(ours_reload)}   bare page {spread(peer_reload)}")
    print(f"  interactive in under 500 ms: {'yes' if max(ours_fresh) < 500 else 'no'} "
          f"(slowest of {ROUNDS} fresh loads {max(ours_fresh):.1f} ms)")


def neigh_text(work, size_kb):
    """ip neigh and arp -a lines, nearly every address another."""
    path = os.path.join(work, f"neigh-{size_kb}.txt")
    with open(path, "wb") as f:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "macfmt_generate.py"), "neigh",
                        str(size_kb * 1000)], stdout=f, check=True)
    with open(path, encoding="utf-8") as f:
        return f.read()


def lease_log(size_kb):
    """A DHCP server's syslog: 2,000 hosts asking again and again."""
    rng = random.Random(20261216)
    hosts = [":".join(f"{rng.randrange(256) & (0xFC if i == 0 else 0xFF):02x}" for i in range(6))
             for _ in range(2000)]
    lines, total = [], 0
    while total < size_kb * 1000:
        host = rng.choice(hosts)
        ip = f"10.{rng.randrange(256)}.{rng.randrange(256)}.{rng.randrange(1, 255)}"
        line = (f"Dec 16 10:{rng.randrange(60):02d}:{rng.randrange(60):02d} gw dhcpd[812]: "
                f"{rng.choice(['DHCPREQUEST for', 'DHCPACK on'])} {ip} from {host} via eth0\n")
        lines.append(line)
        total += len(line)
    return "".join(lines)


def extraction(chromium, work):
    print("extraction in the page, warm (median [lowest..highest] of the runs):")
    at_10_mb = []
    with cdp.Browser(chromium) as browser:
        browser.page("Page.enable")
        browser.open("file://" + PAGE)
        for size_kb in SIZES_KB:
            for kind in ("neigh", "leases"):
                text = neigh_text(work, size_kb) if kind == "neigh" else lease_log(size_kb)
                ours, peer, render, summary = extract_runs(browser, text)
                ratio = statistics.median(ours) / statistics.median(peer)
                print(f"  {kind:6} {len(text) / 1e6:5.1f} MB ({summary}): ours {spread(ours)} MB/s   "
                      f"regex peer {spread(peer)} MB/s   ours/peer {ratio:.2f}   "
                      f"pasted to listed {spread(render)} ms")
                if size_kb == 10000:
                    at_10_mb.append(min(ours))
    if at_10_mb:
        print(f"  100 MB/s or more at 10 MB: {'yes' if min(at_10_mb) >= 100 else 'no'} "
              f"(slowest run {min(at_10_mb):.1f} MB/s)")


def extract_runs(browser, text):
    browser.page("Runtime.evaluate", expression=f"globalThis.benchText = {text!r}; 0")
    size_mb = len(text.encode()) / 1e6
    runs = max(3, min(ROUNDS, int(50 / max(size_mb, 0.1))))
    ours, peer, render = [], [], []
    summary = ""
    for run in range(runs + 1):  # the first run warms up and is not counted
        o = browser.evaluate("(() => { const t0 = performance.now();"
                             " const list = macPage.listAddresses(benchText, 0);"
                             " const t1 = performance.now(); globalThis.benchList = list;"
                             " return [t1 - t0, list.slice(0, list.indexOf('\\n')),"
                             " list.split('\\n').length - 2]; })()")
        p = browser.evaluate(f"(() => {{ const t0 = performance.now(); {REGEX_PEER}(benchText);"
                             " return performance.now() - t0; })()")
        if run == 0:
            summary = f"{int(o[1]):,} addresses, {o[2]:,} distinct"
            continue
        ours.append(size_mb / (o[0] / 1000))
        peer.append(size_mb / (p / 1000))
        if run <= 3:
            # As a paste goes: through the worker, to the listing drawn.
            render.append(browser.evaluate("macPage.listData(benchText).then(r => r.ms)"))
    return ours, peer, render, summary


def neigh_file(work, size_mb):
    path = os.path.join(work, f"neigh-{size_mb}mb.txt")
    with open(path, "wb") as f:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "macfmt_generate.py"), "neigh",
                        str(int(size_mb * 1_000_000))], stdout=f, check=True)
    return path


def mix_file(work, size_mb):
    """A network's syslog, every line drawn anew (macfmt_generate.py mix)."""
    path = os.path.join(work, f"syslog-{size_mb}mb.txt")
    with open(path, "wb") as f:
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "macfmt_generate.py"), "mix",
                        str(int(size_mb * 1_000_000))], stdout=f, check=True)
    return path


def choose_file(browser, selector, path):
    document = browser.page("DOM.getDocument")["root"]["nodeId"]
    node = browser.page("DOM.querySelector", nodeId=document, selector=selector)["nodeId"]
    browser.page("DOM.setFileInputFiles", nodeId=node, files=[path])


def files(chromium, work):
    print("files opened in the page (median [lowest..highest] of the runs):")
    with cdp.Browser(chromium) as browser:
        browser.page("Page.enable")
        browser.open("file://" + PAGE)
        browser.evaluate("(() => { globalThis.benchLongTasks = []; new PerformanceObserver(list => {"
                         " for (const e of list.getEntries()) benchLongTasks.push(e.duration); })"
                         ".observe({ type: 'longtask' }); const peer = document.createElement('input');"
                         " peer.type = 'file'; peer.id = 'benchPeerFile'; peer.hidden = true;"
                         " document.body.append(peer); })()")
        for size_mb in FILE_SIZES_MB:
            for kind, make in (("neigh", neigh_file), ("syslog", mix_file)):
                path = make(work, size_mb)
                size = os.path.getsize(path) / 1e6
                choose_file(browser, "#benchPeerFile", path)
                ours, peer, held = [], [], []
                summary = ""
                for run in range(FILE_ROUNDS + 1):  # the first run warms up and is not counted
                    before = browser.evaluate("Number(document.documentElement.dataset.listed || 0)")
                    browser.evaluate("benchLongTasks.length = 0")
                    choose_file(browser, "#log-file", path)
                    browser.wait_for(f"Number(document.documentElement.dataset.listed || 0) > {before}", timeout=120)
                    ms = float(browser.evaluate("document.documentElement.dataset.listedMs"))
                    longest = browser.evaluate("Math.max(0, ...benchLongTasks)")
                    p = browser.evaluate(f"(async () => {{ const file = document.getElementById('benchPeerFile').files[0];"
                                         f" const t0 = performance.now(); {REGEX_PEER}(await file.text());"
                                         " return performance.now() - t0; })()")
                    if run == 0:
                        summary = browser.evaluate("document.getElementById('logSummary').textContent")
                        continue
                    ours.append(size / (ms / 1000))
                    peer.append(size / (p / 1000))
                    held.append(longest)
                ratio = statistics.median(ours) / statistics.median(peer)
                memory = int(browser.evaluate("document.documentElement.dataset.workerMemory")) / 2**20
                print(f"  {kind:6} {size:5.1f} MB ({summary}): ours {spread(ours)} MB/s   regex peer {spread(peer)} MB/s"
                      f"   ours/peer {ratio:.2f}   page held at most {spread(held, 0)} ms"
                      f"   worker's memory {memory:.0f} MiB")
                os.remove(path)


def pastes(chromium):
    """A paste of 10 and 100 MB into the text area, as Ctrl+V gives it: from
    the key to the listing drawn, and the longest hold of the page (the
    browser hands the pasted text to the page in one piece)."""
    print("pastes into the text area (median [lowest..highest] of the runs):")
    line = "Dec 16 10:22:33 gw dhcpd[812]: DHCPACK on 192.168.1.7 to 00:1b:21:3a:4b:5c via eth0\\n"
    with cdp.Browser(chromium) as browser:
        browser.page("Page.enable")
        browser.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        browser.page("Emulation.setFocusEmulationEnabled", enabled=True)
        browser.open("file://" + PAGE)
        browser.evaluate("(() => { globalThis.benchLongTasks = []; new PerformanceObserver(list => {"
                         " for (const e of list.getEntries()) benchLongTasks.push(e.duration); })"
                         ".observe({ type: 'longtask' }); })()")
        for size_mb in PASTE_SIZES_MB:
            browser.evaluate(f"navigator.clipboard.writeText('{line}'.repeat({size_mb * 1e6} / {len(line) - 1}))")
            took, held = [], []
            for _ in range(FILE_ROUNDS):
                before = browser.evaluate("Number(document.documentElement.dataset.listed || 0)")
                browser.evaluate("(() => { benchLongTasks.length = 0; const t = document.getElementById('logText');"
                                 " t.value = ''; t.focus(); })()")
                started = time.monotonic()
                browser.page("Input.dispatchKeyEvent", type="rawKeyDown", key="v", code="KeyV",
                             windowsVirtualKeyCode=0x56, modifiers=2, commands=["paste"])
                browser.page("Input.dispatchKeyEvent", type="keyUp", key="v", code="KeyV", windowsVirtualKeyCode=0x56,
                             modifiers=2)
                browser.wait_for(f"Number(document.documentElement.dataset.listed || 0) > {before}", timeout=120)
                took.append((time.monotonic() - started) * 1000)
                held.append(browser.evaluate("Math.max(0, ...benchLongTasks)"))
            print(f"  {size_mb:5.1f} MB pasted to listed {spread(took, 0)} ms   page held at most {spread(held, 0)} ms")


def main():
    chromium = cdp.find_chromium()
    if not chromium:
        print("no chromium installed")
        return cdp.SKIP
    if not os.path.exists(PAGE):
        print(f"no web page in {os.path.dirname(PAGE)} (scripts/build-web)")
        return cdp.SKIP
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "peer.html"), "w") as f:
            f.write(PEER_PAGE)
        with open(os.path.join(work, "peer.js"), "w") as f:
            f.write(PEER_SCRIPT)
        started = time.monotonic()
        startup(chromium, "file://" + os.path.join(work, "peer.html"))
        extraction(chromium, work)
        files(chromium, work)
        pastes(chromium)
        print(f"({time.monotonic() - started:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
