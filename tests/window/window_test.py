"""The real program's window behaviour on a virtual display with a window manager: the global
show/hide hotkey, always on top, edit mode's focus, and the hiding around a key-sending press.
Run through with-display.sh with VANTORELLE_APP set; commands go through the page's bridge."""

import ctypes
import json
import os
import shutil
import stat
import sys
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import x11  # noqa: E402
from program_home import install_tools, make_home  # noqa: E402
from program_window import TITLE, start_program  # noqa: E402
from webdriver import bridge_call  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
HOTKEY = "ctrl+shift+space"  # the default board's CommandOrControl+Shift+Space


def write_script(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(textwrap.dedent(text))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class HeldKey:
    """Another X client holding a key combination with a passive grab, as a program would."""

    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_int]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def __init__(self, keysym, modifiers):
        self.display = self.xlib.XOpenDisplay(None)
        keycode = self.xlib.XKeysymToKeycode(self.display, self.xlib.XStringToKeysym(keysym))
        grab_mode_async = 1
        self.xlib.XGrabKey(self.display, keycode, modifiers,
                           self.xlib.XDefaultRootWindow(self.display), 0, grab_mode_async,
                           grab_mode_async)
        self.xlib.XSync(self.display, 0)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


CONTROL_MASK, MOD1_MASK = 1 << 2, 1 << 3


def viewable(window):
    return "IsViewable" in x11.run("xwininfo", "-id", window)


def focusable(window):
    return "Client accepts input or input focus: True" in x11.prop(window, "WM_HINTS")


class WindowBehaviour(unittest.TestCase):
    """One program for the class, started through WebDriver with its standard error kept and
    a fake `osascript` first on its PATH."""

    @classmethod
    def setUpClass(cls):
        # No board: the program starts from its default one.
        cls.dir, _, env = make_home(None, prefix="vantorelle-window-")
        cls.stderr_path = os.path.join(cls.dir, "stderr")
        cls.tool_log = os.path.join(cls.dir, "osascript.log")
        cls.expected_focus = os.path.join(cls.dir, "expected-focus")
        # What the press's keys would reach: whether window main is on screen, and who has focus.
        # A busy machine may take a moment to settle, so it looks for up to two seconds.
        install_tools(cls.dir, env, {"osascript": textwrap.dedent(f"""\
            #!/bin/sh
            for _ in $(seq 40); do
              main=$(/usr/bin/xdotool search --onlyvisible --name '^{TITLE}$' | tail -n 1)
              focus=$(/usr/bin/xdotool getwindowfocus)
              [ -z "$main" ] && [ "$focus" = "$(cat '{cls.expected_focus}')" ] && break
              sleep 0.05
            done
            echo "args=$* visible=${{main:-none}} focus=$focus" >>'{cls.tool_log}'
            """)})
        wrapper = os.path.join(cls.dir, "vantorelle")
        write_script(wrapper, f"""\
            #!/bin/sh
            exec '{APP}' "$@" 2>>'{cls.stderr_path}'
            """)
        cls.session, cls.window = start_program(wrapper, env, "document.readyState === 'complete'")
        cls.board = cls.call("load_config")["body"]
        cls.other = x11.OtherClient()
        with open(cls.expected_focus, "w", encoding="utf-8") as f:
            f.write(cls.other.window)

    @classmethod
    def tearDownClass(cls):
        cls.other.close()
        cls.session.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def call(cls, name, args=None):
        return bridge_call(cls.session, name, args)

    def setUp(self):
        # Each test starts from the default board, window shown, focus with the other client.
        self.save(self.board)
        self.call("set_edit_mode", {"editing": False})
        if not viewable(self.window):
            self.press_hotkey()
            self.assertTrue(x11.wait_until(lambda: viewable(self.window)))
        x11.run("xdotool", "windowactivate", "--sync", self.other.window)
        self.assertTrue(x11.wait_until(lambda: x11.focused_window() == self.other.window))

    def save(self, board):
        got = self.call("save_config", {"config": board})
        self.assertEqual(got, {"status": 200, "body": None})

    def with_settings(self, **settings):
        board = json.loads(json.dumps(self.board))
        board["settings"].update(settings)
        return board

    def press_hotkey(self):
        x11.run("xdotool", "key", HOTKEY)

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def test_hotkey_hides_and_shows_without_focus_and_release_does_nothing(self):
        # Somewhere the window manager would not put it by itself.
        before = x11.geometry(self.window)
        x11.run("xdotool", "windowmove", "--sync", self.window, "300", "200")
        place = x11.wait_until(lambda: (lambda g: g != before and g)(x11.geometry(self.window)))
        x11.run("xdotool", "windowactivate", "--sync", self.other.window)
        self.assertTrue(x11.wait_until(lambda: x11.focused_window() == self.other.window))

        x11.run("xdotool", "keydown", HOTKEY)
        self.assertTrue(x11.wait_until(lambda: not viewable(self.window)))
        x11.run("xdotool", "keyup", HOTKEY)
        # The release leaves it hidden.
        self.assertFalse(x11.wait_until(lambda: viewable(self.window), timeout=1))

        self.press_hotkey()
        self.assertTrue(x11.wait_until(lambda: viewable(self.window)))
        self.assertEqual(x11.geometry(self.window), place)
        # Shown, not raised into focus: the keys still go where the user was.
        self.assertFalse(x11.wait_until(lambda: x11.focused_window() != self.other.window,
                                        timeout=1))
        self.assertTrue(x11.always_on_top(self.window))

    def test_saving_the_same_hotkey_twice_keeps_it_working(self):
        self.save(self.board)
        self.save(self.with_settings(toggleHotkey="  CommandOrControl+Shift+Space\u3000"))
        self.press_hotkey()
        self.assertTrue(x11.wait_until(lambda: not viewable(self.window)))
        self.press_hotkey()
        self.assertTrue(x11.wait_until(lambda: viewable(self.window)))

    def test_a_hotkey_that_cannot_be_registered_writes_the_line_and_leaves_none(self):
        cases = [
            # (saved text, line on standard error)
            (" Control+Shift+Nope ",  # trimmed in the line; the parser's own words
             'Vantorelle: ホットキー Control+Shift+Nope を登録できません: '
             'unknown key or modifier "Nope"'),
            ("Control+Alt+KeyK",  # parses, but another client holds it
             "Vantorelle: ホットキー Control+Alt+KeyK を登録できません: "
             "another program holds this key combination"),
        ]
        held = HeldKey(b"k", CONTROL_MASK | MOD1_MASK)
        try:
            for text, line in cases:
                with self.subTest(text=text):
                    self.save(self.board)
                    self.save(self.with_settings(toggleHotkey=text))
                    self.assertTrue(x11.wait_until(lambda: line in self.stderr()), self.stderr())
                    # The hotkey saved before is gone too.
                    self.press_hotkey()
                    self.assertFalse(x11.wait_until(lambda: not viewable(self.window), timeout=1))
        finally:
            held.close()

    def test_blank_hotkey_registers_nothing_and_writes_nothing(self):
        before = self.stderr()
        self.save(self.with_settings(toggleHotkey=" \t "))
        self.press_hotkey()
        self.assertFalse(x11.wait_until(lambda: not viewable(self.window), timeout=1))
        self.assertEqual(self.stderr(), before)

    def test_always_on_top_follows_each_save(self):
        self.save(self.with_settings(alwaysOnTop=False))
        self.assertTrue(x11.wait_until(lambda: not x11.always_on_top(self.window)))
        self.save(self.with_settings(alwaysOnTop=True))
        self.assertTrue(x11.wait_until(lambda: x11.always_on_top(self.window)))

    def test_edit_mode_focuses_and_leaving_it_only_makes_unfocusable(self):
        self.assertFalse(focusable(self.window))
        self.assertEqual(self.call("set_edit_mode", {"editing": True}),
                         {"status": 200, "body": None})
        self.assertTrue(focusable(self.window))
        self.assertTrue(x11.wait_until(lambda: x11.focused_window() == self.window))

        self.assertEqual(self.call("set_edit_mode", {"editing": False}),
                         {"status": 200, "body": None})
        self.assertFalse(focusable(self.window))
        # Neither hidden nor deactivated.
        self.assertTrue(viewable(self.window))
        self.assertFalse(x11.wait_until(lambda: x11.focused_window() != self.window, timeout=1))

    def test_key_sending_press_with_focus_hides_and_reshows(self):
        place = x11.geometry(self.window)
        self.call("set_edit_mode", {"editing": True})
        self.assertTrue(x11.wait_until(lambda: x11.focused_window() == self.window))

        # The default board's first button sends Command-Shift-4.
        self.assertEqual(self.call("run_action", {"buttonId": "sample-screenshot"}),
                         {"status": 200, "body": None})
        with open(self.tool_log, encoding="utf-8") as f:
            runs = f.read().splitlines()
        self.assertEqual(len(runs), 1, runs)
        self.assertIn("key code 21", runs[0])
        # While the keys went out the window was off screen and the other client had focus.
        self.assertIn("visible=none", runs[0])
        self.assertIn(f"focus={self.other.window}", runs[0])
        self.assertTrue(x11.wait_until(lambda: viewable(self.window)))
        self.assertEqual(x11.geometry(self.window), place)

if __name__ == "__main__":
    unittest.main(verbosity=2)
