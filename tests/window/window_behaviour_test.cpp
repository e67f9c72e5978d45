/*
 * Runs apply_settings against a FakeApp, whose window logs calls and whose hotkey service keeps
 * what is registered. A Config goes in; the tests then check the window, the registered hotkeys
 * and standard error. Presses sent through the fake service reach the handler that shows or hides
 * the window.
 */
#include "window/window_behaviour.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fake_shell.hpp"

namespace vantorelle {
namespace {

using fakes::FakeApp;
using shell::HotkeyState;
using ::testing::ElementsAre;

Config board_with(std::string hotkey, bool on_top) {
  Config c;
  c.settings.toggleHotkey = std::move(hotkey);
  c.settings.alwaysOnTop = on_top;
  return c;
}

TEST(ApplySettings, SetsStackingAndRegistersTheTrimmedHotkey) {
  auto app = std::make_shared<FakeApp>();
  ::testing::internal::CaptureStderr();
  apply_settings(app, board_with(" \u3000CommandOrControl+Shift+Space\t", false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_THAT(app->window->take_calls(), ElementsAre("set_always_on_top false"));
  ASSERT_EQ(app->hotkey_service.registered.count("CommandOrControl+Shift+Space"), 1u);

  apply_settings(app, board_with("CommandOrControl+Shift+Space", true));
  EXPECT_TRUE(app->window->always_on_top);
  EXPECT_EQ(app->hotkey_service.registered.size(), 1u);  // saving the same hotkey keeps one
  // Two applies make two unregister calls, each before the new hotkey goes in. The other order
  // would leave nothing registered.
  EXPECT_EQ(app->hotkey_service.unregister_calls, 2);
}

TEST(ApplySettings, EmptyOrBlankHotkeyRegistersNothingQuietly) {
  for (const char* text : {"", "   ", "\u3000"}) {
    SCOPED_TRACE(text);
    auto app = std::make_shared<FakeApp>();
    // A working hotkey is set first, so the empty set below proves that blank text removes it.
    apply_settings(app, board_with("Alt+KeyK", true));
    ::testing::internal::CaptureStderr();
    apply_settings(app, board_with(text, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(app->hotkey_service.registered.empty());
  }
}

TEST(ApplySettings, RefusedTextWritesTheLineAndLeavesNoHotkey) {
  auto app = std::make_shared<FakeApp>();
  apply_settings(app, board_with("Alt+KeyK", true));
  ::testing::internal::CaptureStderr();
  // The old hotkey goes even though the new text is refused, and the message quotes the text
  // trimmed.
  apply_settings(app, board_with(" Shift+Bogus ", true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vantorelle: ホットキー Shift+Bogus を登録できません: unknown key or modifier "
            "\"Bogus\"\n");
  EXPECT_TRUE(app->hotkey_service.registered.empty());

  // Here the text is valid and the service itself refuses; its reason ends the line.
  app->hotkey_service.refuse = "the key is held by another program";
  ::testing::internal::CaptureStderr();
  apply_settings(app, board_with("Alt+KeyK", true));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Vantorelle: ホットキー Alt+KeyK を登録できません: the key is held by another "
            "program\n");
}

TEST(ApplySettings, WithoutWindowStillRegisters) {
  auto app = std::make_shared<FakeApp>();
  // A null window must not stop the hotkey from being registered.
  app->window = nullptr;
  apply_settings(app, board_with("Alt+KeyK", true));
  EXPECT_EQ(app->hotkey_service.registered.count("Alt+KeyK"), 1u);
}

TEST(ToggleMainWindow, PressTogglesReleaseDoesNothing) {
  auto app = std::make_shared<FakeApp>();
  apply_settings(app, board_with("Alt+KeyK", true));
  // Drops the calls made by apply_settings, so the list checked below starts with the first press.
  app->window->take_calls();

  app->hotkey_service.press("Alt+KeyK", HotkeyState::pressed);
  app->hotkey_service.press("Alt+KeyK", HotkeyState::released);
  app->hotkey_service.press("Alt+KeyK", HotkeyState::pressed);
  // Neither focus nor activation is asked for.
  EXPECT_THAT(app->window->take_calls(), ElementsAre("is_visible", "hide", "is_visible", "show"));

  // The window was last shown, yet a press whose visibility query fails shows it again instead of
  // hiding it.
  app->window->visibility_error = "no answer";
  app->hotkey_service.press("Alt+KeyK", HotkeyState::pressed);
  EXPECT_THAT(app->window->take_calls(), ElementsAre("is_visible", "show"));
}

}  // namespace
}  // namespace vantorelle
