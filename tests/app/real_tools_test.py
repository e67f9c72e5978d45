"""Presses in the real program with our own osascript, pbcopy, pbpaste and open first on PATH
(no fakes), driven through its window: the keys and the typed text reach the key window that
has the focus, the application starts, the target reaches its default handler. Run through
with-display.sh with VANTORELLE_APP, SYSTEM_TOOLS and KEY_WINDOW set."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import launch_recorder  # noqa: E402
from program_home import make_home  # noqa: E402
from program_window import start_program  # noqa: E402
import x11  # noqa: E402
from key_window import CONTROL, SHIFT, KeyWindow  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
TOOLS = os.environ["SYSTEM_TOOLS"]
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
TYPED = "こんにちは、Vantorelle! 日本語も"


def board(note):
    def button(id, col, label, action):
        return {"id": id, "row": 0, "col": col, "label": label, "icon": "keyboard",
                "color": "default", "action": action}
    return {
        "version": 1,
        "grid": {"rows": 1, "cols": 4},
        "pages": [{"id": "p1", "name": "ホーム", "buttons": [
            button("keys", 0, "Keys", {"type": "hotkey", "keys": ["ctrl", "shift", "k"]}),
            button("type", 1, "Type", {"type": "typeText", "text": TYPED}),
            button("launch", 2, "Launch", {"type": "launchApp", "app": "Recorder App"}),
            button("open", 3, "Open", {"type": "open", "target": note}),
        ]}],
        "settings": {"toggleHotkey": "", "alwaysOnTop": True, "theme": "light",
                     "remote": {"enabled": False, "code": "123456"}},
    }


class PressesWithOurTools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        home, _, env = make_home(board("~/note.txt"), prefix="vantorelle-tools-")
        cls.note = os.path.join(home, "note.txt")
        with open(cls.note, "w", encoding="utf-8") as f:
            f.write("a note\n")
        # The test's application and the default handler of text files: both record their start.
        cls.log = os.path.join(home, "launches.log")
        recorder = launch_recorder.install(os.path.join(home, "recorder"), cls.log)
        applications = os.path.join(home, ".local", "share", "applications")
        launch_recorder.desktop_entry(applications, "recorder-app.desktop", "Recorder App",
                                      recorder)
        launch_recorder.desktop_entry(applications, "handler.desktop", "Handler", recorder,
                                      ["text/plain"])
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w",
                  encoding="utf-8") as f:
            f.write("[Default Applications]\ntext/plain=handler.desktop\n")
        env.update(XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                   PATH=TOOLS + os.pathsep + env["PATH"])
        cls.session, _ = start_program(
            APP, env, "document.querySelector('button[title=\"Keys\"]') !== null")
        cls.keys = KeyWindow()

    @classmethod
    def tearDownClass(cls):
        cls.keys.close()
        cls.session.close()
        launch_recorder.stop_all(cls.log)

    def press(self, label):
        """Clicks the button while the key window has the focus and waits for its success."""
        self.keys.focus()
        css = f'button[title="{label}"]'
        found = self.session.command("POST", "/elements", {"using": "css selector", "value": css})
        self.session.command("POST", f"/element/{found[0][ELEMENT]}/click", {})
        result = self.session.wait_for(
            f"document.querySelector('{css} [data-result]')?.getAttribute('data-result')")
        self.assertEqual(result, "ok")

    def clipboard(self):
        return subprocess.run([os.path.join(TOOLS, "pbpaste")], capture_output=True,
                              check=True).stdout

    def test_hotkey_reaches_the_focused_window_as_its_combination(self):
        self.press("Keys")
        self.assertEqual(self.keys.keys(6), [
            ("press", "Control_L", 0), ("press", "Shift_L", CONTROL),
            ("press", "k", CONTROL | SHIFT), ("release", "k", CONTROL | SHIFT),
            ("release", "Shift_L", CONTROL | SHIFT), ("release", "Control_L", CONTROL)])

    def test_typed_text_is_pasted_and_the_clipboard_given_back(self):
        earlier = "earlier clipboard 以前の内容".encode()
        subprocess.run([os.path.join(TOOLS, "pbcopy")], input=earlier, check=True)
        self.press("Type")
        self.assertEqual(self.keys.pasted(), TYPED.encode())
        # The restore writes the earlier content back 400 ms after the paste.
        self.assertTrue(x11.wait_until(lambda: self.clipboard() == earlier, interval=0.05),
                        self.clipboard())

    def test_launch_app_starts_the_application(self):
        before = len(launch_recorder.records(self.log))
        self.press("Launch")
        record = launch_recorder.wait_for_records(self.log, before + 1)[before]
        self.assertEqual(record["args"], [])
        # Started detached: none of the program's descriptors, the null device as its streams.
        self.assertEqual(sorted(record["fds"].values()), ["/dev/null"] * 3)

    def test_open_hands_the_target_to_the_default_handler(self):
        before = len(launch_recorder.records(self.log))
        self.press("Open")
        record = launch_recorder.wait_for_records(self.log, before + 1)[before]
        self.assertEqual(record["args"], [self.note])


if __name__ == "__main__":
    unittest.main(verbosity=2)
