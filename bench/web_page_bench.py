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
vendor and kind) in MB/s, warm; the listing's rendering timed apart. The peer
is the regular expression a page without the library would use, over the
same text in the same page, collecting distinct addresses alike.

Prints medians with [lowest..highest] and the ratios.
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
SIZES_KB = [int(s) for s in sys.argv[3].split(",")] if len(sys.argv) > 3 else [100, 1000, 10000]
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
                      f"listing rendered {spread(render)} ms")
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
            render.append(browser.evaluate("(() => { const t0 = performance.now();"
                                           " macPage.showAddresses(benchList);"
                                           " return performance.now() - t0; })()"))
    return ours, peer, render, summary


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
        print(f"({time.monotonic() - started:.0f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
