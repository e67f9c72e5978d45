"""The real program on a virtual display: window `main`, the embedded page, the bridge's
permission set, navigation, and start-up failures. Run through with-display.sh with
VANTORELLE_APP (the program) and VANTORELLE_UI_DIST (the page build it embeds) set."""

import base64
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import x11  # noqa: E402
from program_home import make_home  # noqa: E402
from program_window import TITLE, start_program  # noqa: E402
from webdriver import bridge_call  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
UI_DIST = os.environ["VANTORELLE_UI_DIST"]


def fresh_home():
    """A HOME without a board: the program makes its configuration folder itself."""
    _, config, env = make_home(None, prefix="vantorelle-home-")
    return env, os.path.join(config, "config.json")


class RunningProgram(unittest.TestCase):
    """One program driven through WebDriver for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.env, cls.config_path = fresh_home()
        cls.session, cls.window = start_program(APP, cls.env, "document.readyState === 'complete'")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def call(self, name, args=None):
        return bridge_call(self.session, name, args)

    def test_window_main_as_defined(self):
        at = x11.geometry(self.window)
        self.assertEqual((at["WIDTH"], at["HEIGHT"]), (560, 380))
        self.assertIn("program specified minimum size: 360 by 260",
                      x11.prop(self.window, "WM_NORMAL_HINTS"))
        self.assertIn("Icon (32 x 32)", x11.prop(self.window, "_NET_WM_ICON"))
        self.assertIn(f'"{TITLE}"', x11.prop(self.window, "_NET_WM_NAME"))
        # The default board keeps it on top.
        self.assertTrue(x11.always_on_top(self.window))
        self.assertEqual(self.session.url(), "app://localhost/index.html")

    def test_minimum_size_holds_and_there_is_no_maximum(self):
        try:
            x11.run("xdotool", "windowsize", self.window, "100", "100")
            small = x11.wait_until(lambda: (lambda g: g["WIDTH"] < 560 and g)(
                x11.geometry(self.window)))
            self.assertEqual((small["WIDTH"], small["HEIGHT"]), (360, 260))
            x11.run("xdotool", "windowsize", self.window, "1000", "700")
            large = x11.wait_until(lambda: (lambda g: g["WIDTH"] > 560 and g)(
                x11.geometry(self.window)))
            self.assertEqual((large["WIDTH"], large["HEIGHT"]), (1000, 700))
        finally:
            x11.run("xdotool", "windowsize", self.window, "560", "380")
            x11.wait_until(lambda: x11.geometry(self.window)["WIDTH"] == 560)

    def test_cannot_take_focus_after_setup(self):
        self.assertIn("Client accepts input or input focus: False",
                      x11.prop(self.window, "WM_HINTS"))
        other = x11.OtherClient()
        try:
            x11.click(self.window)
            # Give the window manager time to move the focus, were it to.
            x11.wait_until(lambda: x11.focused_window() != other.window, timeout=1.5)
            self.assertEqual(x11.focused_window(), other.window)
        finally:
            other.close()

    def test_embedded_files_byte_for_byte(self):
        types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"}
        paths = []
        for root, _, files in os.walk(UI_DIST):
            paths += [os.path.join(root, f) for f in files]
        self.assertTrue(any(p.endswith("index.html") for p in paths))
        for path in paths:
            request = "/" + os.path.relpath(path, UI_DIST).replace(os.sep, "/")
            with self.subTest(request=request):
                got = self.fetch(request)
                self.assertEqual(got["status"], 200)
                with open(path, "rb") as f:
                    self.assertEqual(base64.b64decode(got["body"]), f.read())
                expected = types.get(os.path.splitext(path)[1])
                if expected:
                    self.assertTrue(got["type"].startswith(expected), got["type"])
        for request in ("/", "/missing.js", "/assets/", "/index.html/x"):
            with self.subTest(request=request):
                self.assertEqual(self.fetch(request)["status"], 404)

    def fetch(self, path):
        return self.session.execute_async(
            """const [path, done] = arguments;
            fetch(path).then(async (r) => {
              const bytes = new Uint8Array(await r.arrayBuffer());
              let text = "";
              for (let i = 0; i < bytes.length; i += 8192)
                text += String.fromCharCode(...bytes.subarray(i, i + 8192));
              done({status: r.status, type: r.headers.get("content-type"), body: btoa(text)});
            });""", path)

    def test_permission_set_of_window_main(self):
        def refused(name):
            return (403, f"{name} not allowed on window main")

        cases = [
            # (operation, arguments, status, answer); None: any answer
            ("window.set_size", {"label": "main", "width": 600, "height": 400}, 200, None),
            ("window.scale_factor", {"label": "main"}, 200, 1),
            ("window.inner_size", {"label": "other"}, 404, "window other not found"),
            ("window.set_always_on_top", {"label": "main", "value": False},
             *refused("window.set_always_on_top")),
            ("window.set_focus", {"label": "main"}, *refused("window.set_focus")),
            ("window.set_focusable", {"label": "main", "value": True},
             *refused("window.set_focusable")),
            ("window.hide", {"label": "main"}, *refused("window.hide")),
            ("window.set_min_size", {"label": "main", "value": None},
             *refused("window.set_min_size")),
            ("global_shortcut.register", {"shortcut": "Control+K"},
             *refused("global_shortcut.register")),
            ("dialog.save", {}, *refused("dialog.save")),
            ("app.name", {}, 200, "Vantorelle"),
            ("app.version", {}, 200, "0.3.0"),
            ("app.identifier", {}, 200, "app.vantorelle.desktop"),
            # allowed, but this shell has no tray icons
            ("tray.new", {}, 501, "tray.new is not offered by this shell"),
            # the core's commands need no entry
            ("platform", {}, 200, None),
            ("no_such_command", {}, 404, "command no_such_command not found"),
        ]
        try:
            for name, args, status, answer in cases:
                with self.subTest(operation=name):
                    got = self.call(name, args)
                    self.assertEqual(got["status"], status, got)
                    if answer is not None:
                        self.assertEqual(got["body"], answer)
            # The window manager applies the new size in its own time.
            self.assertEqual(self.inner_size_once_settled({"width": 600, "height": 400}),
                             {"width": 600, "height": 400})
            # The refused calls changed nothing.
            self.assertTrue(x11.always_on_top(self.window))
            self.assertEqual(self.call("window.is_visible")["body"], True)
            self.assertIn("input focus: False", x11.prop(self.window, "WM_HINTS"))
        finally:
            self.call("window.set_size", {"width": 560, "height": 380})
            self.inner_size_once_settled({"width": 560, "height": 380})

    def inner_size_once_settled(self, expected):
        """window.inner_size, asked again until it is `expected` or ten seconds have passed."""
        def size():
            return self.call("window.inner_size", {"label": "main"})["body"]
        x11.wait_until(lambda: size() == expected)
        return size()

    def test_native_dialogs_answer_the_page(self):
        ask = {"message": "ページを削除しますか?", "title": "確認", "kind": "warning",
               "okLabel": "削除", "cancelLabel": "やめる"}
        cases = [
            # (operation, arguments, dialog title, key, answer)
            ("dialog.message", ask, "確認", "Return", "削除"),     # the confirm label
            ("dialog.message", ask, "確認", "Escape", "やめる"),   # the cancel label
            ("dialog.open", {"title": "アプリを選択", "defaultPath": "/usr/bin",
                             "filters": [{"name": "App", "extensions": ["app"]}]},
             "アプリを選択", "Escape", None),                      # cancelled: nothing chosen
        ]
        for name, args, title, key, answer in cases:
            with self.subTest(operation=name, key=key):
                self.session.execute(
                    """const [name, args] = arguments;
                    window.dialogAnswer = fetch("/__ipc/" + name,
                        {method: "POST", body: JSON.stringify(args)})
                      .then(async (r) => ({status: r.status, body: await r.json()}));""",
                    name, args)
                dialog = x11.wait_for_window(title)
                x11.run("xdotool", "windowactivate", "--sync", dialog)
                x11.wait_until(lambda: x11.focused_window() == dialog)
                x11.run("xdotool", "key", key)  # real key events go to the focused dialog
                got = self.session.execute_async("window.dialogAnswer.then(arguments[0]);")
                self.assertEqual(got, {"status": 200, "body": answer})

    def test_zoom_toggle_there_and_back(self):
        # The drag region's double click: zooms the window, and a second one puts it back.
        for zoomed in (True, False):
            self.assertEqual(self.call("window.internal_toggle_maximize")["status"], 200)
            self.assertTrue(x11.wait_until(
                lambda: self.call("window.is_maximized")["body"] == zoomed))
            self.assertEqual("_NET_WM_STATE_MAXIMIZED_VERT" in
                             x11.prop(self.window, "_NET_WM_STATE"), zoomed)
        self.assertEqual(x11.geometry(self.window)["WIDTH"], 560)

    def test_bridge_takes_post_only(self):
        got = self.session.execute_async(
            "fetch('/__ipc/platform').then(r => arguments[0](r.status))")
        self.assertEqual(got, 405)

    def test_navigation_and_new_windows_refused(self):
        self.session.execute("location.href = 'http://127.0.0.1:9/elsewhere';")
        self.assertIsNone(self.session.execute("return window.open('app://localhost/index.html');"))
        # Still the embedded page, still answering.
        x11.wait_until(lambda: False, timeout=0.5)
        self.assertEqual(self.session.url(), "app://localhost/index.html")
        self.assertEqual(self.call("app.name")["body"], "Vantorelle")


class StartingTheProgram(unittest.TestCase):
    """Starts of the program itself, without WebDriver."""

    def start(self, env):
        return subprocess.Popen([APP], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)

    def stop(self, process):
        if process.poll() is None:
            process.kill()
            process.communicate()

    def test_always_on_top_follows_the_board(self):
        env, config_path = fresh_home()
        first = self.start(env)
        try:
            window = x11.wait_for_window(TITLE, pid=first.pid)
            self.assertTrue(x11.wait_until(lambda: os.path.exists(config_path)))
            self.assertTrue(x11.always_on_top(window))
        finally:
            self.stop(first)
        with open(config_path, encoding="utf-8") as f:
            board = json.load(f)
        board["settings"]["alwaysOnTop"] = False
        with open(config_path, "w", encoding="utf-8") as f:
            json.dump(board, f, ensure_ascii=False)
        second = self.start(env)
        try:
            window = x11.wait_for_window(TITLE, pid=second.pid)
            self.assertTrue(x11.wait_until(lambda: not x11.always_on_top(window)))
        finally:
            self.stop(second)

    def test_closing_the_window_ends_the_program_and_writes_nothing(self):
        ways = [
            # what a user does: the window manager asks the window to close
            ("through the window manager", ["wmctrl", "-i", "-c"]),
            # another client destroys the X window outright
            ("destroyed by another client", ["xdotool", "windowclose"]),
        ]
        for way, command in ways:
            with self.subTest(way=way):
                env, config_path = fresh_home()
                process = self.start(env)
                try:
                    window = x11.wait_for_window(TITLE, pid=process.pid)
                    self.assertTrue(x11.wait_until(lambda: os.path.exists(config_path)))
                    with open(config_path, "rb") as f:
                        before = f.read()
                    x11.run(*command, window)
                    _, stderr = process.communicate(timeout=20)
                finally:
                    self.stop(process)
                self.assertEqual(process.returncode, 0, stderr)
                # No X error, no toolkit warning or assertion on the way out.
                for mark in ("X Window System error", "-WARNING **", "-CRITICAL **"):
                    self.assertNotIn(mark, stderr)
                with open(config_path, "rb") as f:
                    self.assertEqual(f.read(), before)
                self.assertEqual(sorted(os.listdir(os.path.dirname(config_path))),
                                 ["config.json"])

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run as a user without a home")
    def test_unresolvable_config_dir_stops_start_up(self):
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "XDG_CONFIG_HOME")}
        # A user id with no entry in the user database: no home directory can be found.
        result = subprocess.run(
            ["setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", APP],
            env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Vantorelle: setup failed: ホームディレクトリが分かりません", result.stderr)

    def test_no_display_cannot_start(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        result = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 101)
        self.assertIn("Vantorelle を起動できませんでした: cannot open the X11 display",
                      result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
