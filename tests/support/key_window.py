"""The tests' key window (tests/system-tools/key_window.cpp): an X client that has the focus
and reports the key events and pasted texts it receives. KEY_WINDOW names its binary."""

import os
import queue
import subprocess
import threading

import x11

KEY_WINDOW = os.environ.get("KEY_WINDOW", "")

SHIFT, CONTROL, ALT, SUPER = 1, 4, 8, 64  # the X state bits of the default modifier map


class KeyWindow:
    """Starts the window, gives it the focus, and collects what it reports."""

    def __init__(self, title="key window"):
        self.process = subprocess.Popen([KEY_WINDOW, title], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        kind, window = self.next().split()
        assert kind == "ready", kind
        self.window = window
        self.focus()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def focus(self):
        x11.run("xdotool", "windowactivate", "--sync", self.window)
        assert x11.wait_until(lambda: x11.focused_window() == self.window), "no focus"

    def next(self, timeout=10):
        """The next report: "press CODE KEYSYM STATE", "release ...", "paste HEX" or "paste none"."""
        return self.lines.get(timeout=timeout)

    def keys(self, count, timeout=10):
        """The next `count` key events as (kind, keysym, state); pastes are skipped."""
        events = []
        while len(events) < count:
            parts = self.next(timeout).split()
            if parts[0] in ("press", "release"):
                events.append((parts[0], parts[2], int(parts[3])))
        return events

    def pasted(self, timeout=10):
        """The text of the next paste, as bytes; None when the clipboard gave none."""
        while True:
            parts = self.next(timeout).split(" ", 1)
            if parts[0] == "paste":
                return None if parts[1] == "none" else bytes.fromhex(parts[1])

    def nothing_pending(self):
        return self.lines.empty()

    def close(self):
        self.process.kill()
        self.process.wait()
