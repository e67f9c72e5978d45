"""The command bridge of the GTK shell, driven through WebDriver on the shell's test program
(a test dispatcher and a small page of its own). Run through with-display.sh with
VANTORELLE_SHELL_PROBE set."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import x11  # noqa: E402
from webdriver import Session, bridge_call  # noqa: E402

PROBE = os.environ["VANTORELLE_SHELL_PROBE"]
SETUP_DELAY_MS = 1500


def echoed(args):
    return {"args": args, "main_thread": True, "setup_returned": True, "script_dialogs": False}


class BridgeRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        home = tempfile.mkdtemp(prefix="vantorelle-probe-")
        env = dict(os.environ, HOME=home, PROBE_SETUP_DELAY_MS=str(SETUP_DELAY_MS))
        cls.session = Session(PROBE, env=env)
        cls.window = x11.wait_for_window("Vantorelle", pid=cls.session.program_pid)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def call(self, name, args=None, raw_body=None):
        return bridge_call(self.session, name, args, raw_body)

    def test_answers_and_errors(self):
        cases = [
            # (name, body, status, answer)
            ("echo", '{"b":1,"a":{"d":2,"c":3}}', 200, echoed({"a": {"c": 3, "d": 2}, "b": 1})),
            # a repeated key is reduced to its last value
            ("echo", '{"k":1,"k":2}', 200, echoed({"k": 2})),
            # no body at all is no arguments
            ("echo", "", 200, echoed({})),
            ("echo", "{not json", 400, "the arguments are not valid JSON"),
            ("fail", '{"text":"ボタンが見つかりません"}', 500, "ボタンが見つかりません"),
            ("nothing_handles_this", "{}", 404, "command nothing_handles_this not found"),
        ]
        for name, body, status, answer in cases:
            with self.subTest(name=name, body=body):
                got = self.call(name, raw_body=body)
                self.assertEqual(got, {"status": status, "body": answer})

    def test_answer_finished_later_does_not_hold_others(self):
        got = self.session.execute_async(
            """const done = arguments[0];
            const call = (name, args) => fetch("/__ipc/" + name,
                {method: "POST", body: JSON.stringify(args)}).then((r) => r.json());
            const order = [];
            const slow = call("echo_later", {delay_ms: 1200}).then((a) => order.push("slow") && a);
            const quick = call("echo", {n: 1}).then((a) => order.push("quick") && a);
            Promise.all([slow, quick]).then(([s, q]) => done({order, s, q}));""")
        self.assertEqual(got["order"], ["quick", "slow"])
        self.assertEqual(got["s"], {"args": {"delay_ms": 1200}})

    def test_no_command_before_setup_returned(self):
        # The page's first request is sent as soon as its script runs, while the setup step
        # still sleeps; it is answered only after the step returned.
        first = self.session.execute_async("window.firstAnswer.then(arguments[0]);")
        self.assertEqual(first["args"], {"first": True})
        self.assertTrue(first["setup_returned"])

    def test_window_on_top_and_focusable_at_creation(self):
        # The test program's setup changes nothing: what it shows is the window as created.
        self.assertTrue(x11.always_on_top(self.window))
        self.assertIn("Client accepts input or input focus: True",
                      x11.prop(self.window, "WM_HINTS"))
        other = x11.OtherClient()
        try:
            x11.click(self.window)
            # A window that may take focus does take it on a click: the counterpart of the
            # program's unfocusable window.
            self.assertTrue(x11.wait_until(lambda: x11.focused_window() != other.window))
        finally:
            other.close()


class PageScriptDialogs(unittest.TestCase):
    """The page's alert and confirm open native message dialogs (without WebDriver, which would
    take them over)."""

    def test_alert_then_confirm_with_ok(self):
        env = dict(os.environ, HOME=tempfile.mkdtemp(prefix="vantorelle-probe-"),
                   PROBE_SCRIPT_DIALOGS="1")
        env.pop("WEBKIT_INSPECTOR_SERVER", None)
        probe = subprocess.Popen([PROBE], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        try:
            main = x11.wait_for_window("Vantorelle", pid=probe.pid)
            for text in ("お知らせ", "続けますか"):
                dialog = x11.wait_until(lambda: next(iter(
                    set(x11.run("xdotool", "search", "--onlyvisible", "--name", "").split())
                    & set(transients_of(main))), None))
                self.assertTrue(dialog, f"no dialog for {text}")
                x11.run("xdotool", "windowactivate", "--sync", dialog)
                x11.wait_until(lambda: x11.focused_window() == dialog)
                x11.run("xdotool", "key", "Return")  # OK is the default button
                x11.wait_until(lambda: dialog not in transients_of(main))
            self.assertEqual(probe.stdout.readline().strip(), 'report {"confirmed":true}')
        finally:
            probe.kill()
            probe.wait()


def transients_of(window):
    """The visible windows that are transient for `window` (its dialogs)."""
    ids = x11.run("xdotool", "search", "--onlyvisible", "--name", "").split()
    return [i for i in ids if f"window id # {hex(int(window))}" in x11.prop(i, "WM_TRANSIENT_FOR")]


if __name__ == "__main__":
    unittest.main(verbosity=2)
