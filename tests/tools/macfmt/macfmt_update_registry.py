#!/usr/bin/env python3
"""macfmt --update-registry against mirrors on 127.0.0.1: HTTPS with a
certificate authority made here by openssl, plain HTTP answering ETag and
If-Modified-Since with 304, and file://. An update, "already current", and
every refusal (cut-off file, wrong header, missing file, a file over the size
limit, a shrink, an untrusted certificate) leaving the installed files as they
were; kill -9 at random moments of updates leaving the old files or the new,
never a mix.

    macfmt_update_registry.py MACFMT
"""
import hashlib
import http.server
import os
import random
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from email.utils import formatdate, parsedate_to_datetime

HEADER = "Registry,Assignment,Organization Name,Organization Address\r\n"
FILES = {"oui.csv": ("MA-L", 6), "mam.csv": ("MA-M", 7), "oui36.csv": ("MA-S", 9), "iab.csv": ("IAB", 9)}


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def registry_text(name, rows, tag):
    registry, digits = FILES[name]
    lines = [HEADER]
    for i in range(rows):
        prefix = "%0*X" % (digits, 0xB0000 * (digits == 6) + 0x100000000 * (digits > 6) + 0x10000 + i)
        lines.append('%s,%s,"Maker %s %d, Inc.",Street %d\r\n' % (registry, prefix[-digits:], tag, i, i))
    return "".join(lines).encode()


def write_mirror(folder, rows=200, tag="A", when=None):
    os.makedirs(folder, exist_ok=True)
    for name in FILES:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(registry_text(name, rows, tag))
        if when is not None:
            os.utime(path, (when, when))


def digests(folder):
    result = {}
    for name in FILES:
        path = os.path.join(folder, name)
        result[name] = hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.exists(path) else None
    return result


class MirrorHandler(http.server.BaseHTTPRequestHandler):
    """Serves the mirror folder with ETag and Last-Modified, and 304 for a
    copy that is current by either."""
    folder = None
    requests = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = os.path.join(self.folder, os.path.basename(self.path))
        MirrorHandler.requests.append((self.path, self.headers.get("If-None-Match"),
                                       self.headers.get("If-Modified-Since")))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        body = open(path, "rb").read()
        etag = '"%s"' % hashlib.sha256(body).hexdigest()[:16]
        modified = int(os.stat(path).st_mtime)
        since = self.headers.get("If-Modified-Since")
        current = self.headers.get("If-None-Match") == etag if self.headers.get("If-None-Match") else (
            since is not None and parsedate_to_datetime(since).timestamp() >= modified)
        if current:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", formatdate(modified, usegmt=True))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def start_server(folder, context=None):
    MirrorHandler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), MirrorHandler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def make_ca(folder):
    """A certificate authority and a certificate for 127.0.0.1 signed by it."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=macfmt test CA")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "san.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "san.ext")
    return os.path.join(folder, "ca.pem"), os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")


def main():
    macfmt = sys.argv[1]
    if shutil.which("openssl") is None:
        print("openssl missing: skipped")
        return 77
    work = tempfile.mkdtemp(prefix="macfmt-update-")
    try:
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_DATA_HOME=os.path.join(work, "data"),
                   LC_ALL="C.UTF-8")
        env.pop("CURL_CA_BUNDLE", None)
        target = os.path.join(work, "installed", "ieee")

        def update(base, *options, extra_env=None, expect=0):
            run_env = dict(env, **(extra_env or {}))
            result = subprocess.run([macfmt, "--update-registry", "--registry", target, *options, base],
                                    env=run_env, capture_output=True, text=True, timeout=60)
            if result.returncode != expect:
                fail("%s %s: status %d, expected %d\n%s%s" % (base, options, result.returncode, expect,
                                                             result.stdout, result.stderr))
            return result

        # HTTPS: refused without the test authority, taken with it.
        https_mirror = os.path.join(work, "https-mirror")
        write_mirror(https_mirror, tag="A", when=time.time() - 3600)
        ca, cert, key = make_ca(work)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        https = start_server(https_mirror, context)
        base = "https://127.0.0.1:%d/" % https.server_address[1]
        result = update(base, expect=3)
        if "oui.csv" not in result.stderr or "certificate" not in result.stderr.lower() or os.path.exists(target):
            fail("an untrusted certificate must be refused, naming the file:\n" + result.stderr)
        trusted = {"CURL_CA_BUNDLE": ca}
        result = update(base, extra_env=trusted)
        if digests(target) != digests(https_mirror) or "updated" not in result.stdout:
            fail("the HTTPS update did not install the mirror's files:\n" + result.stdout + result.stderr)
        info = subprocess.run([macfmt, "--registry", target, "--info", "0c:00:00:00:00:01"], env=env,
                              capture_output=True, text=True)
        if "Maker A 0, Inc." not in info.stdout:
            fail("the installed registry does not name the vendor:\n" + info.stdout + info.stderr)

        # Asked again: every file answers 304, nothing is fetched or touched.
        MirrorHandler.requests.clear()
        before = os.stat(target).st_ino
        result = update(base, extra_env=trusted)
        if "already current" not in result.stdout or os.stat(target).st_ino != before:
            fail("an unchanged mirror must leave the files and say 'already current':\n" + result.stdout)
        if len(MirrorHandler.requests) != 4 or not all(r[1] for r in MirrorHandler.requests):
            fail("the second update must ask with If-None-Match: %r" % MirrorHandler.requests)
        https.shutdown()

        # Plain HTTP: one file changed is fetched, the others kept.
        mirror = os.path.join(work, "mirror")
        shutil.copytree(https_mirror, mirror)
        http_server = start_server(mirror)
        base = "http://127.0.0.1:%d" % http_server.server_address[1]
        write_mirror(os.path.join(work, "newer"), rows=210, tag="B")
        shutil.copy(os.path.join(work, "newer", "oui.csv"), mirror)
        result = update(base)
        if digests(target) != digests(mirror) or "oui.csv: 210 blocks (before: 200)" not in result.stdout:
            fail("the changed oui.csv was not taken:\n" + result.stdout + result.stderr)

        # Refusals: each names the file and the reason, and the files stay.
        installed = digests(target)
        good_mam = open(os.path.join(mirror, "mam.csv"), "rb").read()
        cases = [
            ("mam.csv", good_mam[:len(good_mam) - 20], {}, "cut off"),
            ("oui36.csv", b"Registry,Assignment,Organisation\r\n" + good_mam, {}, "header"),
            ("iab.csv", None, {}, "404"),
            ("oui.csv", registry_text("oui.csv", 5000, "C"), {"MACFMT_REGISTRY_MAX_BYTES": "100000"}, "limit"),
            ("oui.csv", registry_text("oui.csv", 150, "D"), {}, "5 %"),
        ]
        for name, body, extra, reason in cases:
            path = os.path.join(mirror, name)
            kept = open(path, "rb").read()
            if body is None:
                os.remove(path)
            else:
                open(path, "wb").write(body)
            MirrorHandler.requests.clear()
            result = update(base, extra_env=extra, expect=3)
            if name not in result.stderr or reason not in result.stderr or digests(target) != installed:
                fail("%s (%s): refused wrongly or the files changed:\n%s" % (name, reason, result.stderr))
            if reason == "5 %":
                update(base, "--force")
                if digests(target) != digests(mirror):
                    fail("--force must take the shrunk registry")
            open(path, "wb").write(kept)
            os.utime(path, (time.time() + 10, time.time() + 10))
        http_server.shutdown()
        if [n for n in os.listdir(os.path.dirname(target)) if n != "ieee"]:
            fail("refused updates left folders behind: %r" % os.listdir(os.path.dirname(target)))

        # kill -9 at random moments: the old four or the new four, whole.
        sets = {}
        for tag in "EF":
            folder = os.path.join(work, "set-" + tag)
            write_mirror(folder, rows=20000, tag=tag)
            sets[tag] = folder
        update("file://" + sets["E"])
        allowed = [digests(sets["E"]), digests(sets["F"])]
        rng = random.Random(27)
        for round_ in range(40):
            folder = sets["EF"[round_ % 2]]
            stamp = time.time() + 100 + round_
            for name in FILES:
                os.utime(os.path.join(folder, name), (stamp, stamp))
            process = subprocess.Popen([macfmt, "--update-registry", "--registry", target, "file://" + folder],
                                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, 0.12))
            process.send_signal(signal.SIGKILL)
            process.wait()
            if digests(target) not in allowed:
                fail("after kill -9 (round %d) the installed files are a mix: %r" % (round_, digests(target)))
        update("file://" + sets["F"])
        if digests(target) != allowed[1] or [n for n in os.listdir(os.path.dirname(target)) if n != "ieee"]:
            fail("the next update must install whole and clear what the killed ones left")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
