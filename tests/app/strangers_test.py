"""What a stranger on the network can do to the program, which runs with an open-files limit of
4,096 as a user's session may give it: thousands of silent connections leave phones able to pair
and saves able to be stored; a hello of 16 MiB is refused at its frame header, before its bytes
are read; bytes that can be no request end their connection at once. Needs port 47321: run
through private-network.sh and with-display.sh, with VANTORELLE_APP set."""

import os
import resource
import socket
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from phone import socket_ended  # noqa: E402
from program_home import make_home, one_page_board  # noqa: E402
from strangers import (PORT, huge_hello_head, limited_program, pairs,  # noqa: E402
                       silent_connections, upgrade, wait_until_serving)
import webdriver  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
CODE = "123456"
OPEN_FILES = 4096
SILENT = 5000

BOARD = one_page_board(CODE)


class Strangers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # This side holds thousands of connections too.
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        home, cls.config, env = make_home(BOARD, prefix="vantorelle-strangers-")
        cls.session = webdriver.Session(limited_program(home, APP, OPEN_FILES), env)
        cls.session.wait_for("document.querySelector('main') !== null", timeout=30)
        wait_until_serving(CODE)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_silent_connections_leave_pairing_and_saving_working(self):
        silent = silent_connections(SILENT)
        try:
            paired = sum(pairs(CODE) for _ in range(26))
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
        head = huge_hello_head(size)
        body = b"a" * (size - 1)
        for _ in range(20):
            with socket.create_connection(("127.0.0.1", PORT)) as s:
                self.assertTrue(upgrade(s).startswith(b"HTTP/1.1 101"))
                s.sendall(head)
                # Well before the 10 seconds a hello may take to come.
                self.assertTrue(socket_ended(s, timeout=5), "the program waits for the huge hello")
                with self.assertRaises(OSError):  # the rest is not read
                    s.sendall(body)
        self.assertTrue(pairs(CODE))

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
