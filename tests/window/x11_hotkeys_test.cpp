// The X11 hotkey service against a real X server (run under with-display.sh): key grabs,
// presses and releases from xdotool, the lock modifiers and grabs held by other clients.

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#undef Status

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "actions/process.hpp"
#include "shell/accelerator.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/x11_hotkeys.hpp"

namespace vantorelle::shell::gtk {
namespace {

using namespace std::chrono_literals;

struct Report {
  std::string accelerator;
  HotkeyState state;
  bool on_main;
  bool operator==(const Report&) const = default;
};

class Recorder {
 public:
  HotkeyService::Handler handler() {
    return [this](std::string_view accelerator, HotkeyState state) {
      reports.push_back({std::string(accelerator), state, on_main_thread()});
    };
  }
  std::vector<Report> reports;
};

void xdotool(std::vector<std::string> args) {
  auto done = run_child({.program = "xdotool", .args = std::move(args)});
  ASSERT_TRUE(done && done->success()) << (done ? done->err : done.error());
}

// Runs the main loop until `count` reports came, then a little longer to catch extra ones.
void pump_until(const Recorder& recorder, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (recorder.reports.size() < count && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
  const auto settle = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < settle) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(5ms);
  }
}

// Another X client, on its own connection.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() { XCloseDisplay(display_); }

  /// Grabs Control+Shift+K with exactly `modifiers` added; answers whether the server agreed.
  bool grab(unsigned int modifiers) {
    grab_failed_ = false;
    auto* previous = XSetErrorHandler(on_error);
    XGrabKey(display_, XKeysymToKeycode(display_, XK_k), ControlMask | ShiftMask | modifiers,
             DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !grab_failed_;
  }

 private:
  static int on_error(Display*, XErrorEvent* error) {
    grab_failed_ = grab_failed_ || error->error_code == BadAccess;
    return 0;
  }
  static inline bool grab_failed_ = false;
  Display* display_;
};

TEST(KeysymForCode, EveryCodeTheParserTakesHasItsOwnKeyOnTheKeyboard) {
  std::vector<std::string> codes = {
      "Enter",        "NumpadEnter", "Tab",       "Space",  "Backspace", "Escape",
      "Delete",       "Home",        "End",       "PageUp", "PageDown",  "ArrowLeft",
      "ArrowRight",   "ArrowUp",     "ArrowDown", "Minus",  "Equal",     "BracketLeft",
      "BracketRight", "Backslash",   "Semicolon", "Quote",  "Comma",     "Period",
      "Slash",        "Backquote"};
  for (char c = 'A'; c <= 'Z'; ++c)
    codes.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c)
    codes.push_back(std::string("Digit") + c);
  for (int n = 1; n <= 12; ++n)
    codes.push_back("F" + std::to_string(n));

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  std::set<unsigned long> seen;
  for (const auto& code : codes) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(is_accelerator_key_code(code));
    const auto keysym = keysym_for_code(code);
    ASSERT_TRUE(keysym.has_value());
    EXPECT_TRUE(seen.insert(*keysym).second) << "shared keysym";
    EXPECT_NE(XKeysymToKeycode(display, *keysym), 0) << "not on the keyboard";
  }

  const struct {
    std::string_view code;
    unsigned long keysym;
  } named[] = {
      {"KeyK", XK_k},                // letters are the unshifted keysym
      {"Digit0", XK_0},              // the first digit
      {"F12", XK_F12},               // the last function key
      {"NumpadEnter", XK_KP_Enter},  // not the main Enter
      {"Quote", XK_apostrophe},      // named by the character, not the key
      {"Backquote", XK_grave},
      {"PageUp", XK_Page_Up},
  };
  for (const auto& row : named)
    EXPECT_EQ(keysym_for_code(row.code), row.keysym) << row.code;
  for (std::string_view refused : {"F13", "Numpad1", "keyk", ""})
    EXPECT_FALSE(keysym_for_code(refused).has_value()) << refused;
}

TEST(LockCombinations, EverySubsetOnce) {
  const auto all = lock_combinations({LockMask, Mod2Mask, Mod5Mask});
  EXPECT_EQ(std::set<unsigned int>(all.begin(), all.end()).size(), 8u);
  EXPECT_EQ(all.size(), 8u);
  // A lock that shares its bit with another adds nothing.
  EXPECT_EQ(lock_combinations({LockMask, LockMask}), (std::vector<unsigned int>{0, LockMask}));
}

TEST(X11Hotkeys, ReportsOnePressAndOneReleaseOnTheMainThread) {
  X11Hotkeys hotkeys;
  Recorder recorder;
  ASSERT_TRUE(hotkeys.register_hotkey("CommandOrControl+Shift+KeyK", recorder.handler()));
  // Held longer than the auto-repeat delay: repeats are neither presses nor releases.
  xdotool({"keydown", "ctrl+shift+k", "sleep", "1", "keyup", "k", "keyup", "ctrl+shift"});
  pump_until(recorder, 2);
  const std::vector<Report> expected = {
      {"CommandOrControl+Shift+KeyK", HotkeyState::pressed, true},
      {"CommandOrControl+Shift+KeyK", HotkeyState::released, true}};
  EXPECT_EQ(recorder.reports, expected);

  // Other modifiers, or none, are other combinations; the last press shows the rest came.
  recorder.reports.clear();
  xdotool({"key", "ctrl+k", "ctrl+alt+shift+k", "k", "ctrl+shift+k"});
  pump_until(recorder, 2);
  EXPECT_EQ(recorder.reports, expected);
  EXPECT_TRUE(hotkeys.unregister_all());
}

TEST(X11Hotkeys, CapsAndNumLockDoNotStopTheHotkey) {
  X11Hotkeys hotkeys;
  Recorder recorder;
  ASSERT_TRUE(hotkeys.register_hotkey("Alt+F5", recorder.handler()));
  xdotool({"key", "Caps_Lock", "Num_Lock"});
  xdotool({"key", "alt+F5"});
  xdotool({"key", "Caps_Lock", "Num_Lock"});
  pump_until(recorder, 2);
  ASSERT_EQ(recorder.reports.size(), 2u);
  EXPECT_EQ(recorder.reports[0].state, HotkeyState::pressed);
  EXPECT_TRUE(hotkeys.unregister_all());
}

TEST(X11Hotkeys, AKeyHeldElsewhereIsRefusedAndLeavesNothingGrabbed) {
  X11Hotkeys hotkeys;
  Recorder recorder;
  {
    // Held by the other client only together with Caps Lock: our plain grab got through first.
    OtherClient holder;
    ASSERT_TRUE(holder.grab(LockMask));
    auto refused = hotkeys.register_hotkey("Control+Shift+KeyK", recorder.handler());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "another program holds this key combination");
    OtherClient third;
    EXPECT_TRUE(third.grab(0)) << "a grab of the refused registration was left behind";
  }
  // Once the other clients are gone the key can be had.
  EXPECT_TRUE(hotkeys.register_hotkey("Control+Shift+KeyK", recorder.handler()));
  EXPECT_TRUE(hotkeys.unregister_all());
}

TEST(X11Hotkeys, UnregisterAllLetsTheKeyGo) {
  X11Hotkeys hotkeys;
  Recorder recorder;
  ASSERT_TRUE(hotkeys.register_hotkey("Control+Shift+KeyK", recorder.handler()));
  auto twice = hotkeys.register_hotkey("Shift+Control+KeyK", recorder.handler());
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "this key combination is registered already");

  OtherClient other;
  EXPECT_FALSE(other.grab(0));
  ASSERT_TRUE(hotkeys.unregister_all());
  EXPECT_TRUE(other.grab(0));
  EXPECT_TRUE(other.grab(LockMask | Mod2Mask));
  // Only the hotkey registered afterwards is reported.
  ASSERT_TRUE(hotkeys.register_hotkey("Alt+F5", recorder.handler()));
  xdotool({"key", "ctrl+shift+k", "alt+F5"});
  pump_until(recorder, 2);
  ASSERT_EQ(recorder.reports.size(), 2u);
  EXPECT_EQ(recorder.reports[0].accelerator, "Alt+F5");
  EXPECT_TRUE(hotkeys.unregister_all());
}

TEST(X11Hotkeys, RefusesTextsItCannotRegister) {
  X11Hotkeys hotkeys;
  Recorder recorder;
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"Control+Shift+KeyQQ", "unknown key or modifier \"KeyQQ\""},  // the parser's words
      {"Control+Shift", "no key in accelerator \"Control+Shift\""},  // modifiers only
  };
  for (const auto& c : cases) {
    auto refused = hotkeys.register_hotkey(c.text, recorder.handler());
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error(), c.error);
  }
}

}  // namespace
}  // namespace vantorelle::shell::gtk

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "no X11 display: run under tests/support/with-display.sh\n");
    return 1;
  }
  vantorelle::shell::gtk::mark_main_thread();
  return RUN_ALL_TESTS();
}
