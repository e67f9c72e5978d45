"""The board screen in the real program on a virtual display, driven through WebKitWebDriver:
loading config.json, presses that reach fake system tools, edit mode, saving, the settings
and a board of many pages.
Run through with-display.sh with VANTORELLE_APP (the program) set; screenshots go to
VANTORELLE_SCREENSHOTS (default: test-output/screenshots in the source tree)."""

import base64
import json
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import png  # noqa: E402
import x11  # noqa: E402
from program_home import install_tools, make_home  # noqa: E402
from program_window import start_program  # noqa: E402
from webdriver import bridge_call  # noqa: E402

APP = os.environ["VANTORELLE_APP"]
SCREENSHOTS = os.environ.get("VANTORELLE_SCREENSHOTS",
                             os.path.join(HERE, "..", "..", "test-output", "screenshots"))
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

# Answers once the page's finite animations have ended and two more frames have been drawn, so
# that the window shows what the test has just waited for in the page.
DRAWN = """const done = arguments[arguments.length - 1];
const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
Promise.all(finite.map((a) => a.finished.catch(() => {})))
  .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));"""

BOARD = {
    "version": 1,
    "grid": {"rows": 2, "cols": 3},
    "pages": [{"id": "p1", "name": "ホーム", "buttons": [
        {"id": "copy", "row": 0, "col": 0, "label": "コピー", "icon": "copy", "color": "solid",
         "action": {"type": "hotkey", "keys": ["cmd", "c"]}},
        {"id": "locked", "row": 0, "col": 1, "label": "許可なし", "icon": "lock", "color": "muted",
         "action": {"type": "hotkey", "keys": ["ctrl", "p"]}},
    ]}, {"id": "p2", "name": "仕事", "buttons": []}],
    "settings": {"toggleHotkey": "", "alwaysOnTop": True, "theme": "light",
                 "remote": {"enabled": False, "code": "123456"}},
}

# Each fake tool appends its arguments as one JSON line; osascript refuses the key script of
# "p" the way macOS does without the Accessibility permission.
FAKE_TOOL = """#!/usr/bin/env python3
import json, os, sys
with open(os.environ["FAKE_TOOL_LOG"], "a", encoding="utf-8") as log:
    log.write(json.dumps([os.path.basename(sys.argv[0])] + sys.argv[1:]) + "\\n")
if os.path.basename(sys.argv[0]) == "osascript" and "key code 35" in " ".join(sys.argv[1:]):
    sys.stderr.write("execution error: osascript is not allowed to send keystrokes. (1002)\\n")
    sys.exit(1)
"""


def prepare_home():
    home, config, env = make_home(BOARD, prefix="vantorelle-board-")
    install_tools(home, env, dict.fromkeys(("osascript", "open", "pbcopy", "pbpaste"), FAKE_TOOL))
    log = os.path.join(home, "tools.log")
    env["FAKE_TOOL_LOG"] = log
    return env, os.path.join(config, "config.json"), log


class BoardInTheProgram(unittest.TestCase):
    """One program for the class; the tests run in name order and each leaves edit mode."""

    @classmethod
    def setUpClass(cls):
        cls.env, cls.config_path, cls.tool_log = prepare_home()
        os.makedirs(SCREENSHOTS, exist_ok=True)
        cls.session, cls.window = start_program(
            APP, cls.env, "document.querySelector('button[title=\"コピー\"]') !== null")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    # --- page helpers -------------------------------------------------------------------

    def find(self, css, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            found = self.session.command("POST", "/elements", {"using": "css selector", "value": css})
            if found:
                return found[0][ELEMENT]
            if time.monotonic() > deadline:
                raise TimeoutError(f"no element {css}")
            time.sleep(0.1)

    def click(self, css):
        self.session.command("POST", f"/element/{self.find(css)}/click", {})

    def click_text(self, text):
        self.session.execute(
            "[...document.querySelectorAll('button')].find(b => b.textContent.trim() === arguments[0])"
            ".click();", text)

    def click_labelled(self, text, timeout=10):
        """Clicks the control that the label `text` is for."""
        deadline = time.monotonic() + timeout
        while True:
            control = self.session.execute(
                "const label = [...document.querySelectorAll('label')]"
                ".find(l => l.textContent === arguments[0]); return label ? label.control : null;", text)
            if control:
                self.session.command("POST", f"/element/{control[ELEMENT]}/click", {})
                return
            if time.monotonic() > deadline:
                raise TimeoutError(f"no control labelled {text}")
            time.sleep(0.1)

    def pointer_reaches(self, css):
        """Whether a pointer at the centre of the element lands on it, inside the window."""
        return self.session.execute(
            "const e = document.querySelector(arguments[0]); const b = e.getBoundingClientRect();"
            "const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);"
            "return b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= innerHeight"
            " && e.contains(hit);", css)

    def type_into(self, css, text):
        self.session.command("POST", f"/element/{self.find(css)}/value", {"text": text})

    def screenshot(self, name, timeout=5):
        """Saves the window's picture once the page has drawn; fails when it stays one colour."""
        self.session.execute_async(DRAWN)
        deadline = time.monotonic() + timeout
        while True:
            picture = base64.b64decode(self.session.command("GET", "/screenshot"))
            # The window may show its first frame a moment after the page has drawn it.
            if png.colour_count(picture) > 1 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        with open(os.path.join(SCREENSHOTS, name), "wb") as f:
            f.write(picture)
        self.assertGreater(png.colour_count(picture), 1, f"{name} is blank: a single colour")

    def tool_calls(self):
        if not os.path.exists(self.tool_log):
            return []
        with open(self.tool_log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def wait_for_tool_call(self, call):
        self.assertTrue(x11.wait_until(lambda: call in self.tool_calls()), self.tool_calls())

    def saved_board(self):
        with open(self.config_path, encoding="utf-8") as f:
            return json.load(f)

    def focusable(self):
        return "Client accepts input or input focus: True" in x11.prop(self.window, "WM_HINTS")

    def size(self):
        at = x11.geometry(self.window)
        return at["WIDTH"], at["HEIGHT"]

    def enter_edit_mode(self):
        self.click('button[aria-label="編集する"]')
        self.assertTrue(x11.wait_until(lambda: self.size() == (860, 560)), self.size())

    def leave_edit_mode(self):
        if self.session.execute("return document.querySelector('button[aria-label=\"編集する\"]') === null;"):
            self.click_text("完了")
        self.assertTrue(x11.wait_until(lambda: self.size() == (560, 380)), self.size())

    # --- tests ----------------------------------------------------------------------------

    def test_1_board_loads_from_config_json(self):
        labels = self.session.execute(
            "return [...document.querySelectorAll('[data-cell]')].map(c => c.textContent);")
        self.assertEqual(labels, ["コピー", "許可なし", "", "", "", ""])
        tabs = self.session.execute(
            "return [...document.querySelectorAll('[role=tab]')].map(t => t.textContent);")
        self.assertEqual(tabs, ["ホーム", "仕事"])
        self.screenshot("board.png")

    def test_2_hotkey_press_reaches_osascript(self):
        self.click('button[title="コピー"]')
        self.wait_for_tool_call(
            ["osascript", "-e", 'tell application "System Events" to key code 8 using {command down}'])
        self.session.wait_for("document.querySelector('[data-result=\"ok\"]') !== null")

    def test_3_permission_answer_shows_the_accessibility_prompt(self):
        self.click('button[title="許可なし"]')
        text = self.session.wait_for("document.querySelector('[role=alert]')?.textContent")
        self.assertIn("キー操作を送るには、Mac の「アクセシビリティ」で Vantorelle を許可してください。", text)
        self.assertIn("設定を開く", text)
        self.screenshot("accessibility-prompt.png")
        self.click_text("設定を開く")
        self.wait_for_tool_call(
            ["open", "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"])
        self.click('[role=alert] button[aria-label="閉じる"]')

    def test_4_edit_mode_is_focusable_and_wider_and_saves_edits(self):
        self.assertFalse(self.focusable())
        try:
            self.enter_edit_mode()
            self.assertTrue(x11.wait_until(self.focusable))
            self.click('[data-cell="1-2"]')
            self.find("[data-button-editor]")
            self.type_into('input[aria-label="ラベル"]', "Saved label")
            typed = time.monotonic()

            def saved_button():
                buttons = self.saved_board()["pages"][0]["buttons"]
                return next((b for b in buttons if b["label"] == "Saved label"), None)

            button = x11.wait_until(saved_button, timeout=1, interval=0.02)
            self.assertIsNotNone(button, "not in config.json within a second")
            self.assertLess(time.monotonic() - typed, 1.0)
            self.assertEqual((button["row"], button["col"], button["color"], button["action"]),
                             (1, 2, "solid", None))
            loaded = bridge_call(self.session, "load_config")
            self.assertEqual(loaded["status"], 200)
            self.assertIn(button, loaded["body"]["pages"][0]["buttons"])
            self.screenshot("edit-mode.png")
        finally:
            self.leave_edit_mode()
        self.assertTrue(x11.wait_until(lambda: not self.focusable()))

    def test_5_always_on_top_switch_changes_the_stacking(self):
        self.assertTrue(x11.always_on_top(self.window))
        try:
            self.enter_edit_mode()
            self.click('button[aria-label="設定"]')
            self.click_labelled("いつも最前面に出す")
            self.assertTrue(x11.wait_until(lambda: not x11.always_on_top(self.window)))
            self.screenshot("settings.png")
            self.click_labelled("いつも最前面に出す")
            self.assertTrue(x11.wait_until(lambda: x11.always_on_top(self.window)))
            self.assertTrue(x11.wait_until(lambda: self.saved_board()["settings"]["alwaysOnTop"]))
            self.session.execute(
                "document.activeElement.dispatchEvent(new KeyboardEvent('keydown', "
                "{key: 'Escape', bubbles: true}));")
        finally:
            self.leave_edit_mode()
            self.session.wait_for("document.querySelector('[role=dialog]') === null")

    def test_6_many_pages_stay_in_reach_in_edit_mode(self):
        add = 'button[aria-label="ページを追加"]'
        current_tab_in_sight = (
            "const strip = document.querySelector('[role=tablist]').getBoundingClientRect();"
            "const tab = document.querySelector('[role=tab][aria-selected=true]');"
            "const box = tab.parentElement.getBoundingClientRect();"
            "return box.left >= strip.left - 0.5 && box.right <= strip.right + 0.5 ? tab.textContent : null;")
        try:
            self.enter_edit_mode()
            for count in range(3, 13):
                self.assertTrue(self.pointer_reaches(add), f"add button at {count - 1} pages")
                self.click(add)
                self.assertTrue(x11.wait_until(
                    lambda: self.session.execute(current_tab_in_sight) == f"ページ {count}"), count)
            self.screenshot("edit-mode-12-pages.png")
            self.assertTrue(x11.wait_until(lambda: len(self.saved_board()["pages"]) == 12))
            # Back to the board's two pages.
            for _ in range(10):
                self.click('button[aria-label="ページを削除"]')
            self.assertTrue(x11.wait_until(lambda: len(self.saved_board()["pages"]) == 2))
        finally:
            self.leave_edit_mode()


if __name__ == "__main__":
    unittest.main(verbosity=2)
