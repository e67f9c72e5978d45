"""A phone that leaves the network without a word (out of range, battery out) does not keep its
session: the program's side of its connection ends within three minutes, whether the phone was
idle or an answer was on its way to it. The phones sit in a network namespace of their own,
linked to the program's by a veth pair whose phone end is then taken down, so no FIN or RST ever
leaves them. Needs root (network namespaces and links): run through private-network.sh and
with-display.sh, with VANTORELLE_APP set."""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from program_home import install_tools, make_home, one_page_board  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
CODE = "123456"
PROGRAM_ADDRESS = "10.47.0.1"
PHONE_ADDRESS = "10.47.0.2"
VANISHED_LIMIT = 180

BOARD = one_page_board(CODE)
BOARD["pages"][0]["buttons"] = [
    {"id": "slow", "row": 0, "col": 0, "label": "Slow", "icon": "globe", "color": "default",
     "action": {"type": "open", "target": "https://example.com"}}]
# An `open` that takes a while, so that its press is answered after the phone has gone.
SLOW_OPEN = "#!/bin/sh\nsleep 3\n"

# The phone: pairs, presses the button named on its command line if any, says so, then holds
# its connection and sends nothing more.
PHONE = f"""
import sys
sys.path.insert(0, {os.path.join(HERE, "..", "support")!r})
from phone import Phone
phone = Phone(host={PROGRAM_ADDRESS!r}, timeout=20)
assert phone.pair({CODE!r})["type"] == "config"
for button in sys.argv[1:]:
    phone.send({{"type": "run", "buttonId": button}})
print("paired", phone.socket.getsockname()[1], flush=True)
sys.stdin.read()
"""


def ip(*args, netns=None):
    prefix = ["nsenter", f"--net=/proc/{netns}/ns/net"] if netns else []
    subprocess.run(prefix + ["ip", *args], check=True)


def connections_from_phone():
    """The program's established connections from the phone's address, by the phone's port."""
    out = subprocess.run(["ss", "-Htn", "state", "established", "sport", "=", ":47321"],
                         capture_output=True, text=True, check=True).stdout
    ports = set()
    for line in out.splitlines():
        peer = line.split()[-1]
        if peer.startswith(PHONE_ADDRESS + ":"):
            ports.add(int(peer.rsplit(":", 1)[1]))
    return ports


class VanishedPhone(unittest.TestCase):
    def setUp(self):
        # The phone's network: a namespace held by a process, linked to this one.
        self.holder = subprocess.Popen(["unshare", "--net", "sleep", "infinity"])
        self.addCleanup(self.end, self.holder)
        time.sleep(0.2)
        ip("link", "add", "program0", "type", "veth", "peer", "name", "phone0", "netns",
           str(self.holder.pid))
        ip("addr", "add", f"{PROGRAM_ADDRESS}/24", "dev", "program0")
        ip("link", "set", "program0", "up")
        ip("addr", "add", f"{PHONE_ADDRESS}/24", "dev", "phone0", netns=self.holder.pid)
        ip("link", "set", "phone0", "up", netns=self.holder.pid)
        ip("link", "set", "lo", "up", netns=self.holder.pid)

        home, _, env = make_home(BOARD, prefix="vantorelle-vanished-")
        install_tools(home, env, {"open": SLOW_OPEN})
        program = subprocess.Popen([APP], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(self.end, program)

    def phone(self, *press, quiet=False):
        """A paired phone in the phone's network that pressed the buttons `press`; answers its
        port."""
        phone = subprocess.Popen(
            ["nsenter", f"--net=/proc/{self.holder.pid}/ns/net", sys.executable, "-c", PHONE,
             *press], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL if quiet else None, text=True)
        self.addCleanup(self.end, phone)
        line = phone.stdout.readline()
        if not line.startswith("paired"):
            self.fail("the phone did not pair")
        return int(line.split()[1])

    @staticmethod
    def end(process):
        process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout):
            if stream:
                stream.close()

    def wait_for_program(self):
        """Until the program serves phones in the phone's network."""
        deadline = time.monotonic() + 30
        while True:
            try:
                return self.phone(quiet=True)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def test_a_vanished_phone_loses_its_session(self):
        # One phone only waits; the other's press is answered after it has gone, an answer the
        # program's side then retries unacknowledged.
        idle = self.wait_for_program()
        answered = self.phone("slow")
        self.assertEqual(connections_from_phone(), {idle, answered})

        ip("link", "set", "phone0", "down", netns=self.holder.pid)
        vanished = time.monotonic()
        lasted = {}
        while len(lasted) < 2 and time.monotonic() - vanished < VANISHED_LIMIT + 30:
            held = connections_from_phone()
            for port, name in ((idle, "idle"), (answered, "answered")):
                if port not in held and name not in lasted:
                    lasted[name] = round(time.monotonic() - vanished)
            time.sleep(1)
        print(f"vanished phones' sessions lasted (s): {lasted}", flush=True)
        for name in ("idle", "answered"):
            self.assertIn(name, lasted, f"the {name} phone's session outlived the limit")
            self.assertLessEqual(lasted[name], VANISHED_LIMIT)

        # The program still serves phones that are there.
        ip("link", "set", "phone0", "up", netns=self.holder.pid)
        self.assertIn(self.phone(), connections_from_phone())


if __name__ == "__main__":
    unittest.main(verbosity=2)
