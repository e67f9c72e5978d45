"""Observing X11 windows with xdotool and xprop, for tests running under with-display.sh."""

import subprocess
import time


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


def wait_for_window(name, pid=None, timeout=30):
    """The id of the newest window whose title is exactly `name`; with `pid`, only a window of
    that process, so that a window of a program still on its way out is never taken."""
    deadline = time.monotonic() + timeout
    owner = ["--all", "--pid", str(pid)] if pid is not None else []
    while True:
        # Visible ones only: GTK also names a hidden leader window after the program.
        ids = run("xdotool", "search", *owner, "--onlyvisible", "--name", f"^{name}$").split()
        if ids:
            return ids[-1]
        if time.monotonic() > deadline:
            raise TimeoutError(f"no window named {name}")
        time.sleep(0.1)


def geometry(window):
    """{"X", "Y", "WIDTH", "HEIGHT"} of the window's inner area."""
    values = dict(line.split("=", 1) for line in run(
        "xdotool", "getwindowgeometry", "--shell", window).split())
    return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}


def prop(window, name):
    return run("xprop", "-id", window, name)


def always_on_top(window):
    return "_NET_WM_STATE_ABOVE" in prop(window, "_NET_WM_STATE")


def focused_window():
    return run("xdotool", "getwindowfocus").strip()


def wait_until(check, timeout=10, interval=0.1):
    """Polls `check` until it answers true; answers its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def click(window, dx=60, dy=60):
    at = geometry(window)
    run("xdotool", "mousemove", str(at["X"] + dx), str(at["Y"] + dy), "click", "1")


class OtherClient:
    """Another X client holding the keyboard focus: an xmessage window."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["xmessage", "-geometry", "240x80+0+600", "another client"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for_window("xmessage")
        run("xdotool", "windowactivate", "--sync", self.window)
        wait_until(lambda: focused_window() == self.window)

    def close(self):
        self.process.kill()
        self.process.wait()
