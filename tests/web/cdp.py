"""Headless Chromium driven over the DevTools protocol, for the web page's
tests, its benchmark and its screenshot. Uses python3-websocket; the browser
is the one installed (chromium on PATH, or MACFORMATTER_CHROMIUM), never one
downloaded for the purpose."""

import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

SKIP = 77  # CTest's SKIP_RETURN_CODE


def find_chromium():
    """The browser's path, or None."""
    named = os.environ.get("MACFORMATTER_CHROMIUM")
    if named:
        return named if shutil.which(named) else None
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class CdpError(RuntimeError):
    pass


class Browser:
    """One headless browser with a fresh profile, and one page in it."""

    def __init__(self, chromium, window_size=(900, 700)):
        self.profile = tempfile.mkdtemp(prefix="macformatter-web-")
        args = [
            chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-default-apps", "--disable-extensions", "--mute-audio",
            f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
            f"--window-size={window_size[0]},{window_size[1]}", "about:blank",
        ]
        # Chromium refuses to start as root inside its sandbox; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.events = []
        self.socket = None
        try:
            self.socket = websocket.create_connection(self._browser_url(), timeout=30, suppress_origin=True)
            target = self.call("Target.createTarget", url="about:blank")["targetId"]
            self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
            self.target = target
        except Exception:
            self.close()
            raise

    def _browser_url(self):
        # The browser writes its port and path there once it listens.
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise CdpError(f"chromium ended at start (status {self.process.returncode})")
            try:
                with open(active, encoding="ascii") as f:
                    port, path = f.read().split()[:2]
                return f"ws://127.0.0.1:{port}{path}"
            except (FileNotFoundError, ValueError):
                time.sleep(0.05)
        raise CdpError("chromium opened no DevTools port within 30 s")

    def call(self, method, session=None, **params):
        """Sends one command and returns its result; events that arrive
        meanwhile are kept in self.events."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise CdpError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def page(self, method, **params):
        """A command to the page."""
        return self.call(method, session=self.session, **params)

    def wait_event(self, method, timeout=10, match=lambda params: True):
        """The first event of that name (kept or still to come) that matches."""
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method and match(event.get("params", {})):
                    return self.events.pop(i)["params"]
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise CdpError(f"no {method} within {timeout} s")
            self.socket.settimeout(remaining)
            try:
                reply = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                continue
            finally:
                self.socket.settimeout(30)
            if "method" in reply:
                self.events.append(reply)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.page("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True,
                           userGesture=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"{expression[:60]}: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.01)
        raise CdpError(f"{expression} still false after {timeout} s")

    def open(self, url):
        """Loads url afresh (never as a move within the same page, which a
        link differing in its fragment alone would be) and waits until the
        page says it is ready."""
        self.page("Page.navigate", url="about:blank")
        self.page("Page.navigate", url=url)
        self.wait_for("document.documentElement?.dataset.ready === 'true'")

    # ---- input as a user gives it
    def center(self, element_id):
        box = self.evaluate(f"(() => {{ const e = document.getElementById('{element_id}');"
                            f" e.scrollIntoView({{ block: 'nearest' }}); const r = e.getBoundingClientRect();"
                            f" return [r.x + r.width / 2, r.y + r.height / 2]; }})()")
        return box

    def click(self, element_id, count=1):
        x, y = self.center(element_id)
        self.page("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        for n in range(1, count + 1):
            self.page("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=n)
            self.page("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=n)

    def type_text(self, text):
        """Key by key into the focused element."""
        for ch in text:
            self.page("Input.dispatchKeyEvent", type="keyDown", text=ch, key=ch, unmodifiedText=ch)
            self.page("Input.dispatchKeyEvent", type="keyUp", key=ch)

    def press(self, key, code, key_code, modifiers=0):
        """A key without text: Backspace, F1, or Ctrl with a digit (modifiers 2)."""
        for kind in ("rawKeyDown", "keyUp"):
            self.page("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=key_code,
                      nativeVirtualKeyCode=key_code, modifiers=modifiers)

    def close(self):
        try:
            if self.socket:
                try:
                    self.call("Browser.close")
                except Exception:
                    pass
                self.socket.close()
        finally:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
