"""A small W3C WebDriver client over HTTP on loopback, for WebKitGTK's WebKitWebDriver.

Starts the driver on a free port, opens a session that launches the program under test (the
driver sets WEBKIT_INSPECTOR_SERVER for it), and offers the few commands the tests use.
"""

import json
import os
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.request

DRIVER = "WebKitWebDriver"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    def __init__(self, status, value):
        super().__init__(f"{status}: {value.get('error')}: {value.get('message')}")
        self.error = value.get("error")


class Session:
    """One driver process and one session on the program given by `binary`."""

    def __init__(self, binary, env=None, timeout=60):
        self.port = free_port()
        self.driver = subprocess.Popen(
            [DRIVER, f"--port={self.port}", "--host=127.0.0.1"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        self.session_id = None
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline or self.driver.poll() is not None:
                    self.driver.kill()
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.1)
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": []}}}}
        try:
            value = self._request("POST", "/session", capabilities)
        except Exception:
            self.driver.kill()
            self.driver.wait()
            raise
        self.session_id = value["sessionId"]
        self.capabilities = value.get("capabilities", {})
        self.program_pid = child_pid(self.driver.pid)

    def _request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            value = json.loads(error.read() or b"{}").get("value") or {}
            raise WebDriverError(error.code, value) from None

    def command(self, method, path, body=None):
        return self._request(method, f"/session/{self.session_id}{path}", body)

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Runs `script` with a `done` callback as its last argument; answers what it passed."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)})

    def url(self):
        return self.command("GET", "/url")

    def wait_for(self, script, timeout=20):
        """Polls `script` (an expression) until it is truthy; answers its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.execute(f"return ({script});")
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"still false: {script}")
            time.sleep(0.1)

    def close(self):
        if self.session_id is not None:
            try:
                self._request("DELETE", f"/session/{self.session_id}")
            except Exception:
                pass
            self.session_id = None
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
            self.driver.wait()
        # The next test on this display must not meet the program's window any more.
        if self.program_pid is not None and not wait_for_end(self.program_pid):
            os.kill(self.program_pid, signal.SIGKILL)
            wait_for_end(self.program_pid)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def child_pid(pid):
    """The one child process of `pid` (the program the driver started), or None."""
    children = []
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/children", encoding="ascii") as f:
            children += [int(c) for c in f.read().split()]
    return children[0] if len(children) == 1 else None


def wait_for_end(pid, timeout=10):
    """Waits until process `pid`, not a child of ours, has ended; answers whether it has."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
                # The state follows the command name in parentheses; a zombie has ended.
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except FileNotFoundError:
            return True
        time.sleep(0.05)
    return False


def bridge_call(session, name, args=None, raw_body=None):
    """Calls the bridge from the page: answers {"status", "body"} with the body parsed."""
    body = raw_body if raw_body is not None else json.dumps(args if args is not None else {})
    return session.execute_async(
        """const [name, body, done] = arguments;
        fetch("/__ipc/" + name, {method: "POST", body})
          .then(async (r) => done({status: r.status, body: JSON.parse(await r.text())}))
          .catch((e) => done({status: 0, body: String(e)}));""", name, body)
