"""A program launched from the board outlives the press and the program: the press still
answers at once, the launched program holds no socket of the program, a phone sees its
connection end when the program does, and the next start opens port 47321 again. Needs port
47321 to itself: run in a network namespace of its own, through with-display.sh, with
VANTORELLE_APP set."""

import os
import signal
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import launch_recorder  # noqa: E402
from phone import Phone  # noqa: E402
from program_home import install_tools, make_home  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
CODE = "123456"
PORT = 47321

BOARD = {
    "version": 1,
    "grid": {"rows": 1, "cols": 1},
    "pages": [{"id": "p1", "name": "ホーム", "buttons": [
        {"id": "keeper", "row": 0, "col": 0, "label": "Keeper", "icon": "rocket",
         "color": "default", "action": {"type": "launchApp", "app": "Keeper"}}]}],
    "settings": {"toggleHotkey": "", "alwaysOnTop": True, "theme": "light",
                 "remote": {"enabled": True, "code": CODE}},
}

# A launcher as careless as can be: what it starts keeps its standard streams and whatever
# else it was given.
OPEN = """#!/bin/sh
"$RECORDER" &
exit 0
"""


def sockets_of(pid):
    links = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            links.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return [link for link in links if link.startswith("socket:")]


class LaunchedProgram(unittest.TestCase):
    def setUp(self):
        home, _, self.env = make_home(BOARD, prefix="vantorelle-launched-")
        install_tools(home, self.env, {"open": OPEN})
        self.log = os.path.join(home, "launches.log")
        self.addCleanup(launch_recorder.stop_all, self.log)
        self.env["RECORDER"] = launch_recorder.install(os.path.join(home, "recorder"), self.log)
        self.home = home

    def start(self, name):
        """The program, once it serves phones; its standard error goes to a file `name`."""
        errors = open(os.path.join(self.home, name), "w+", encoding="utf-8")
        self.addCleanup(errors.close)
        program = subprocess.Popen([APP], env=self.env, stdout=subprocess.DEVNULL, stderr=errors)
        self.addCleanup(self.stop, program)
        deadline = time.monotonic() + 30
        while True:
            try:
                phone = Phone(port=PORT)
                self.addCleanup(phone.close)
                self.assertEqual(phone.pair(CODE)["type"], "config")
                return program, phone, errors
            except (ConnectionError, OSError, EOFError):
                if time.monotonic() > deadline or program.poll() is not None:
                    raise
                time.sleep(0.1)

    def stop(self, program):
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            program.wait(timeout=20)

    def test_a_launched_program_holds_nothing_of_the_program(self):
        program, phone, _ = self.start("first.err")
        phone.send({"type": "run", "buttonId": "keeper"})
        # The launched program keeps the press's output pipes for a minute: the answer does
        # not wait for it.
        self.assertEqual(phone.receive(),
                         {"buttonId": "keeper", "error": None, "ok": True, "type": "result"})
        launched = launch_recorder.wait_for_records(self.log, 1)[0]["pid"]
        self.assertEqual(sockets_of(launched), [])

        self.stop(program)
        self.assertTrue(phone.ended(), "the phone's connection did not end with the program")

        second, _, errors = self.start("second.err")
        errors.seek(0)
        self.assertNotIn(f"ポート {PORT} を開けません", errors.read())
        self.assertIsNone(second.poll())
        self.assertEqual(sockets_of(launched), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
