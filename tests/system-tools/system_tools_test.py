"""Our osascript, pbcopy, pbpaste and open on a virtual display with a window manager, against
the tests' key window, which has the focus and reports what it receives. Run through
with-display.sh with SYSTEM_TOOLS (the folder of the built tools) and KEY_WINDOW set."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import launch_recorder  # noqa: E402
import x11  # noqa: E402
from key_window import ALT, CONTROL, SHIFT, SUPER, KeyWindow  # noqa: E402

TOOLS = os.environ["SYSTEM_TOOLS"]
WITH_DISPLAY = os.path.join(HERE, "..", "support", "with-display.sh")
PREFIX = 'tell application "System Events" to key code '
PASTE_SCRIPT = PREFIX + "9 using {command down}"

# Each key name of a board with its macOS key code and the key's symbol at that position of
# the US layout.
KEYS = [
    ("a", 0, "a"), ("b", 11, "b"), ("c", 8, "c"), ("d", 2, "d"), ("e", 14, "e"), ("f", 3, "f"),
    ("g", 5, "g"), ("h", 4, "h"), ("i", 34, "i"), ("j", 38, "j"), ("k", 40, "k"), ("l", 37, "l"),
    ("m", 46, "m"), ("n", 45, "n"), ("o", 31, "o"), ("p", 35, "p"), ("q", 12, "q"), ("r", 15, "r"),
    ("s", 1, "s"), ("t", 17, "t"), ("u", 32, "u"), ("v", 9, "v"), ("w", 13, "w"), ("x", 7, "x"),
    ("y", 16, "y"), ("z", 6, "z"),
    ("0", 29, "0"), ("1", 18, "1"), ("2", 19, "2"), ("3", 20, "3"), ("4", 21, "4"),
    ("5", 23, "5"), ("6", 22, "6"), ("7", 26, "7"), ("8", 28, "8"), ("9", 25, "9"),
    ("'", 39, "apostrophe"), (",", 43, "comma"), ("-", 27, "minus"), (".", 47, "period"),
    ("/", 44, "slash"), (";", 41, "semicolon"), ("=", 24, "equal"), ("[", 33, "bracketleft"),
    ("\\", 42, "backslash"), ("]", 30, "bracketright"), ("`", 50, "grave"),
    ("return", 36, "Return"), ("tab", 48, "Tab"), ("space", 49, "space"),
    ("delete", 51, "BackSpace"), ("escape", 53, "Escape"), ("forwarddelete", 117, "Delete"),
    ("pageup", 116, "Prior"), ("pagedown", 121, "Next"), ("left", 123, "Left"),
    ("right", 124, "Right"), ("up", 126, "Up"), ("down", 125, "Down"), ("home", 115, "Home"),
    ("end", 119, "End"),
    ("f1", 122, "F1"), ("f2", 120, "F2"), ("f3", 99, "F3"), ("f4", 118, "F4"), ("f5", 96, "F5"),
    ("f6", 97, "F6"), ("f7", 98, "F7"), ("f8", 100, "F8"), ("f9", 101, "F9"),
    ("f10", 109, "F10"), ("f11", 103, "F11"), ("f12", 111, "F12"),
]

# The program's error texts that mean a missing permission: our tools must never look like it.
PERMISSION_MARKERS = ("1002", "not allowed", "-1743")


def tool(name, *args, input=b"", env=None, timeout=20):
    return subprocess.run([os.path.join(TOOLS, name), *args], input=input, capture_output=True,
                          env=env, timeout=timeout, check=False)


def osascript(script):
    return tool("osascript", "-e", script)


class KeyScripts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.window = KeyWindow()

    @classmethod
    def tearDownClass(cls):
        cls.window.close()

    def setUp(self):
        self.window.focus()

    def send(self, script):
        result = osascript(script)
        self.assertEqual((result.returncode, result.stderr), (0, b""), script)

    def test_each_key_code_arrives_as_the_key_at_its_us_position(self):
        for name, code, keysym in KEYS:
            with self.subTest(key=name):
                self.send(PREFIX + str(code))
                self.assertEqual(self.window.keys(2),
                                 [("press", keysym, 0), ("release", keysym, 0)])

    def test_a_key_code_is_a_position_whatever_the_layout(self):
        # On a German keyboard the keys at the US positions of Y and Z are swapped.
        subprocess.run(["setxkbmap", "-layout", "de"], check=True)
        try:
            for code, keysym in ((6, "y"), (16, "z"), (0, "a")):
                with self.subTest(code=code):
                    self.send(PREFIX + str(code))
                    self.assertEqual(self.window.keys(2),
                                     [("press", keysym, 0), ("release", keysym, 0)])
        finally:
            subprocess.run(["setxkbmap", "-layout", "us"], check=True)

    def test_modifiers_are_held_around_the_key_and_released_in_reverse(self):
        cases = [
            ("control down", [("Control_L", CONTROL)]),
            ("option down", [("Alt_L", ALT)]),
            ("shift down", [("Shift_L", SHIFT)]),
            ("command down", [("Super_L", SUPER)]),
            # The program's order is kept, and a repeated clause holds its key once.
            ("command down, control down, option down, shift down, control down",
             [("Super_L", SUPER), ("Control_L", CONTROL), ("Alt_L", ALT), ("Shift_L", SHIFT)]),
        ]
        for clauses, modifiers in cases:
            with self.subTest(clauses=clauses):
                self.send(PREFIX + "40 using {" + clauses + "}")
                expected, state = [], 0
                for keysym, bit in modifiers:
                    expected.append(("press", keysym, state))
                    state |= bit
                expected += [("press", "k", state), ("release", "k", state)]
                for keysym, bit in reversed(modifiers):
                    expected.append(("release", keysym, state))
                    state &= ~bit
                self.assertEqual(self.window.keys(len(expected)), expected)

    def test_the_paste_script_is_control_v_and_pastes_the_clipboard(self):
        text = "貼り付け: pasted text".encode()
        self.assertEqual(tool("pbcopy", input=text).returncode, 0)
        self.send(PASTE_SCRIPT)
        self.assertEqual(self.window.keys(4), [
            ("press", "Control_L", 0), ("press", "v", CONTROL),
            ("release", "v", CONTROL), ("release", "Control_L", CONTROL)])
        self.assertEqual(self.window.pasted(), text)

    def test_other_scripts_are_refused_and_send_nothing(self):
        scripts = [
            "",
            'tell application "System Events" to keystroke "a"',
            'tell application "Finder" to key code 40',
            'display dialog "hello"',
            PREFIX + "10",  # no key has this code
            PREFIX + "040",  # not a number as the program writes it
            PREFIX + "99999999999999999999",
            PREFIX + "-1",
            PREFIX + "40 ",
            PREFIX + "40\n",
            PREFIX + "40 using {}",
            PREFIX + "40 using {command}",
            PREFIX + "40 using {command down,shift down}",
            PREFIX + "40 using {command down, }",
            PREFIX + "40 using {command down} and more",
            "tell application \"System Events\" to key code 40 using {command down}\n",
        ]
        for script in scripts:
            with self.subTest(script=script):
                result = osascript(script)
                self.assertNotEqual(result.returncode, 0)
                error = result.stderr.decode()
                self.assertTrue(error.endswith("\n") and error.count("\n") == 1, error)
                self.assertGreater(len(error.strip()), 0)
                for marker in PERMISSION_MARKERS:
                    self.assertNotIn(marker, error)
        for args in ([], ["-e"], ["-x", PREFIX + "40"], ["-e", PREFIX + "40", "more"]):
            with self.subTest(args=args):
                self.assertNotEqual(tool("osascript", *args).returncode, 0)
        # Nothing reached the window: the next event is the one sent now.
        self.send(PREFIX + "49")
        self.assertEqual(self.window.keys(1), [("press", "space", 0)])
        self.window.keys(1)


class Clipboard(unittest.TestCase):
    def owners(self):
        """The pbcopy processes of this display that still run."""
        binary = os.path.realpath(os.path.join(TOOLS, "pbcopy"))
        display = ("DISPLAY=" + os.environ["DISPLAY"]).encode()
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.path.realpath(f"/proc/{pid}/exe") != binary:
                    continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if display not in f.read().split(b"\0"):
                        continue
                with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                        found.append(pid)
            except OSError:
                pass
        return found

    def test_pbpaste_gives_back_what_pbcopy_was_given(self):
        cases = [
            ("plain text", b"plain text"),
            ("Japanese", "日本語のテキスト、かな・カナ・漢字 🎹".encode()),
            ("empty", b""),
            ("lines", b"line one\nline two\n\n"),
            ("bytes that are not UTF-8", b"\xff\xfe\x00raw"),
            # More than one request holds: sent and read in pieces.
            ("large", bytes(range(32, 127)) * 40000),
        ]
        for name, data in cases:
            with self.subTest(name):
                copied = tool("pbcopy", input=data)
                self.assertEqual((copied.returncode, copied.stderr), (0, b""))
                # pbcopy has ended; the text is served by its detached owner, the only one.
                self.assertEqual(len(self.owners()), 1)
                pasted = tool("pbpaste")
                self.assertEqual((pasted.returncode, pasted.stderr), (0, b""))
                self.assertEqual(pasted.stdout, data)

    def test_pbpaste_of_an_empty_clipboard_writes_nothing(self):
        # A display of its own, whose clipboard nobody has owned yet.
        result = subprocess.run([WITH_DISPLAY, os.path.join(TOOLS, "pbpaste")],
                                capture_output=True, timeout=60, check=False)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))


class WithoutADisplay(unittest.TestCase):
    def test_each_tool_says_that_there_is_no_display(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for name, args, data in (("osascript", ["-e", PREFIX + "40"], b""), ("pbcopy", [], b"x"),
                                 ("pbpaste", [], b"")):
            with self.subTest(tool=name):
                result = tool(name, *args, input=data, env=env)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"no X display: set DISPLAY\n")


class Open(unittest.TestCase):
    """Desktop entries and default handlers in XDG folders of the test's own."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="vantorelle-open-")
        self.log = os.path.join(self.home, "launches.log")
        self.addCleanup(launch_recorder.stop_all, self.log)
        bin_dir = os.path.join(self.home, "bin")
        os.makedirs(bin_dir)
        self.recorder = launch_recorder.install(os.path.join(bin_dir, "vantorelle-recorder"),
                                                self.log)
        applications = os.path.join(self.home, "data", "applications")
        self.entry = launch_recorder.desktop_entry(applications, "recorder-app.desktop",
                                                   "Recorder App", self.recorder)
        launch_recorder.desktop_entry(applications, "handler.desktop", "Handler", self.recorder,
                                      ["text/plain", "x-scheme-handler/https"])
        config = os.path.join(self.home, "config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\ntext/plain=handler.desktop\n"
                    "x-scheme-handler/https=handler.desktop\n")
        self.env = dict(os.environ, XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CONFIG_HOME=config,
                        PATH=bin_dir + os.pathsep + os.environ["PATH"])

    def open(self, *args):
        # Output captured: were a launched program to keep our pipes, this would wait for it.
        return tool("open", *args, env=self.env)

    def launched(self, count):
        return launch_recorder.wait_for_records(self.log, count)[count - 1]

    def test_open_a_starts_an_application_detached_from_our_streams(self):
        names = [
            "recorder-app.desktop",  # the desktop entry's file name
            "RECORDER-APP",  # the file name without .desktop, case ignored
            "recorder app",  # the entry's Name, case ignored
            "vantorelle-recorder",  # an executable on PATH
        ]
        paths = [self.entry, self.recorder]  # a desktop entry's path, an executable's path
        for count, name in enumerate(names + paths, start=1):
            with self.subTest(name=name):
                result = self.open("-a", name)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                record = self.launched(count)
                self.assertEqual(record["args"], [])
                self.assertEqual([record["fds"].get(fd) for fd in "012"], ["/dev/null"] * 3)

    def test_open_hands_a_file_or_url_to_the_default_handler(self):
        note = os.path.join(self.home, "note.txt")
        with open(note, "w", encoding="utf-8") as f:
            f.write("a note\n")
        # A local file reaches the handler as its path, a URL as it stands.
        cases = [(note, note), ("https://example.invalid/page?q=1",
                                "https://example.invalid/page?q=1")]
        for count, (target, given) in enumerate(cases, start=1):
            with self.subTest(target=target):
                result = self.open(target)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.launched(count)["args"], [given])

    def test_what_cannot_be_opened_fails_with_its_text(self):
        missing = os.path.join(self.home, "missing.txt")
        cases = [
            (["-a", "No Such App"], "Unable to find application named 'No Such App'\n"),
            (["-a", "/no/such/app.desktop"],
             "Unable to find application named '/no/such/app.desktop'\n"),
            ([missing], f"The file {missing} does not exist.\n"),
            (["x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"],
             "there are no Accessibility settings here: on X11 every application may send keys\n"),
        ]
        for args, error in cases:
            with self.subTest(args=args):
                result = self.open(*args)
                self.assertEqual((result.returncode, result.stderr.decode()), (1, error))
        for args in ([], ["-a"], ["-x", "y"], ["a", "b"]):
            with self.subTest(args=args):
                self.assertNotEqual(self.open(*args).returncode, 0)
        self.assertEqual(launch_recorder.records(self.log), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
