"""What a stranger on the network can do to the program, which runs with an open-files limit of
4,096 as a user's session may give it: thousands of silent connections leave phones able to pair
and saves able to be stored; a hello of 16 MiB is refused at its frame header, before its bytes
are read; bytes that can be no request end their connection at once. Needs port 47321: run
through private-network.sh and with-display.sh, with VANTORELLE_APP set."""

import os
import resource
import socket
import struct
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from phone import Phone, socket_ended  # noqa: E402
from program_home import make_home, one_page_board  # noqa: E402
import webdriver  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
CODE = "123456"
PORT = 47321
OPEN_FILES = 4096
SILENT = 5000
UPGRADE = (b"GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")

BOARD = one_page_board(CODE)


def pair():
    phone = Phone(port=PORT, timeout=10)
    try:
        return phone.pair(CODE)["type"] == "config"
    finally:
        phone.close()


class Strangers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # This side holds thousands of connections too.
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        home, cls.config, env = make_home(BOARD, prefix="vantorelle-strangers-")
        limited = os.path.join(home, "limited-program")
        with open(limited, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\nexec prlimit --nofile={OPEN_FILES}:{OPEN_FILES} -- "{APP}" "$@"\n')
        os.chmod(limited, 0o755)
        cls.session = webdriver.Session(limited, env)
        cls.session.wait_for("document.querySelector('main') !== null", timeout=30)
        deadline = time.monotonic() + 30
        while True:
            try:
                if pair():
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("the program does not serve phones")
            time.sleep(0.1)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_silent_connections_leave_pairing_and_saving_working(self):
        silent = []
        try:
            for i in range(SILENT):
                s = socket.socket()
                s.setblocking(False)
                s.connect_ex(("127.0.0.1", PORT))
                silent.append(s)
                if i % 50 == 49:
                    time.sleep(0.02)  # within the listen backlog, so each is accepted
            paired = sum(pair() for _ in range(26))
            self.assertEqual(paired, 26)
            board = one_page_board(CODE, page_name="保存")
            answer = webdriver.bridge_call(self.session, "save_config", {"config": board})
            self.assertEqual(answer, {"status": 200, "body": None})
            with open(os.path.join(self.config, "config.json"), encoding="utf-8") as f:
                self.assertIn("保存", f.read())
        finally:
            for s in silent:
                s.close()

    def test_a_huge_hello_is_refused_at_its_header(self):
        size = 16 * 1024 * 1024
        head = bytes([0x81, 0x80 | 127]) + struct.pack("!Q", size) + b"\0\0\0\0"
        body = b"a" * (size - 1)
        for _ in range(20):
            with socket.create_connection(("127.0.0.1", PORT)) as s:
                s.sendall(UPGRADE)
                answer = b""
                while b"\r\n\r\n" not in answer:
                    answer += s.recv(4096)
                self.assertTrue(answer.startswith(b"HTTP/1.1 101"))
                s.sendall(head)
                # Well before the 10 seconds a hello may take to come.
                self.assertTrue(socket_ended(s, timeout=5), "the program waits for the huge hello")
                with self.assertRaises(OSError):  # the rest is not read
                    s.sendall(body)
        self.assertTrue(pair())

    def test_bytes_that_can_be_no_request_end_at_once(self):
        for opening in (b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", b"\r\n",
                        b'{"type":"hello","code":"123456"}'):
            with self.subTest(opening=opening), \
                    socket.create_connection(("127.0.0.1", PORT)) as s:
                s.sendall(opening)
                # Well before the 30 seconds that a request may take.
                self.assertTrue(socket_ended(s, timeout=10))


if __name__ == "__main__":
    unittest.main(verbosity=2)
