"""A phone that leaves the network without a word (out of range, battery out) does not keep its
session: the program's side of its connection ends within three minutes, whether the phone was
idle or a save was on its way to it. The phone sits in a network namespace of its own, linked to
the program's by a veth pair whose phone end is then taken down, so no FIN or RST ever leaves
it. Needs root (network namespaces and links): run through private-network.sh and
with-display.sh, with VANTORELLE_APP set."""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from program_home import make_home, one_page_board  # noqa: E402
import webdriver  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
CODE = "123456"
PROGRAM_ADDRESS = "10.47.0.1"
PHONE_ADDRESS = "10.47.0.2"
VANISHED_LIMIT = 180

BOARD = one_page_board(CODE)

# The phone: pairs, says so, then holds its connection and sends nothing.
PHONE = f"""
import sys
sys.path.insert(0, {os.path.join(HERE, "..", "support")!r})
from phone import Phone
phone = Phone(host={PROGRAM_ADDRESS!r}, timeout=20)
assert phone.pair({CODE!r})["type"] == "config"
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

        _, self.config, env = make_home(BOARD, prefix="vantorelle-vanished-")
        self.session = webdriver.Session(APP, env)
        self.addCleanup(self.session.close)
        self.session.wait_for("document.querySelector('main') !== null", timeout=30)

    def phone(self):
        """A paired phone in the phone's network; answers it and its port."""
        phone = subprocess.Popen(
            ["nsenter", f"--net=/proc/{self.holder.pid}/ns/net", sys.executable, "-c", PHONE],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.end, phone)
        deadline = time.monotonic() + 30
        while True:
            line = phone.stdout.readline()
            if line.startswith("paired"):
                return phone, int(line.split()[1])
            if phone.poll() is not None or time.monotonic() > deadline:
                self.fail("the phone did not pair")
            time.sleep(0.2)

    @staticmethod
    def end(process):
        process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout):
            if stream:
                stream.close()

    def test_a_vanished_phone_loses_its_session(self):
        # One phone only waits; the other has a save sent to it after it vanished, which the
        # program's side then retries unacknowledged.
        _, idle = self.phone()
        _, sent_to = self.phone()
        self.assertEqual(connections_from_phone(), {idle, sent_to})

        ip("link", "set", "phone0", "down", netns=self.holder.pid)
        vanished = time.monotonic()
        board = dict(BOARD, version=2)
        answer = webdriver.bridge_call(self.session, "save_config", {"config": board})
        self.assertEqual(answer["status"], 200)

        lasted = {}
        while len(lasted) < 2 and time.monotonic() - vanished < VANISHED_LIMIT + 30:
            held = connections_from_phone()
            for port, name in ((idle, "idle"), (sent_to, "sent a save")):
                if port not in held and name not in lasted:
                    lasted[name] = round(time.monotonic() - vanished)
            time.sleep(1)
        print(f"vanished phones' sessions lasted (s): {lasted}", flush=True)
        for name in ("idle", "sent a save"):
            self.assertIn(name, lasted, f"the {name} phone's session outlived the limit")
            self.assertLessEqual(lasted[name], VANISHED_LIMIT)

        # The program still serves phones that are there.
        ip("link", "set", "phone0", "up", netns=self.holder.pid)
        _, back = self.phone()
        self.assertIn(back, connections_from_phone())


if __name__ == "__main__":
    unittest.main(verbosity=2)
