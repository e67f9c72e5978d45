/*
 * Lets core code run against a window, a hotkey service and an app handle held in memory. Tests
 * set the public fields to choose states and failures, run the core, then read the state back or
 * drain the logs with take_calls. FakeApp owns the window and the hotkeys; it and the window each
 * keep a separate log, so the order between the two is not recorded. The mutexes guard these logs
 * alone, not the public fields.
 */
#pragma once

// A recording stand-in for the application shell, for tests of the core.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/accelerator.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle::fakes {

/// Records every call in `calls` ("show", "hide", "set_focusable true", ...).
class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  std::string label() const override { return label_; }
  Result<bool> is_focused() override {
    record("is_focused");
    // The query is recorded before this check, so a failing call still appears in the log.
    if (!focus_error.empty())
      return make_error(focus_error);
    return focused;
  }
  Result<bool> is_visible() override {
    record("is_visible");
    if (!visibility_error.empty())
      return make_error(visibility_error);
    return visible;
  }
  Status show() override {
    record("show");
    visible = true;
    return {};
  }
  Status hide() override {
    record("hide");
    visible = false;
    return {};
  }
  Status set_focusable(bool value) override {
    record(std::string("set_focusable ") + (value ? "true" : "false"));
    // A refused change leaves `focusable` at its old value.
    if (!focusable_error.empty())
      return make_error(focusable_error);
    focusable = value;
    return {};
  }
  Status set_focus() override {
    record("set_focus");
    // Focus is granted even when the window is hidden or not focusable; a test that cares must
    // check those fields itself.
    focused = true;
    return {};
  }
  Status set_always_on_top(bool value) override {
    record(std::string("set_always_on_top ") + (value ? "true" : "false"));
    always_on_top = value;
    return {};
  }

  std::vector<std::string> take_calls() {
    std::lock_guard lock(mutex_);
    // Empties the log while returning it, so each call yields only what was recorded since the one
    // before.
    return std::exchange(calls_, {});
  }

  bool focused = false;
  bool visible = true;
  bool focusable = true;
  bool always_on_top = false;
  std::string visibility_error;
  std::string focusable_error;
  std::string focus_error;  // when set, the focus query fails with this text

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::string label_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

/// Parses like the real service and keeps the registered hotkeys with their handlers.
class FakeHotkeys : public shell::HotkeyService {
 public:
  Status register_hotkey(std::string_view accelerator, Handler handler) override {
    // Parsing comes before `refuse`, so a malformed accelerator reports its parse error even when
    // both apply.
    auto parsed = shell::parse_accelerator(accelerator);
    if (!parsed)
      return make_error(parsed.error());
    if (!refuse.empty())
      return make_error(refuse);
    // Keyed by the text as given, not the parsed form: "ctrl+KeyA" and "Control+KeyA" would be two
    // entries. Registering the same text again replaces its handler.
    registered[std::string(accelerator)] = std::move(handler);
    return {};
  }
  Status unregister_all() override {
    ++unregister_calls;
    registered.clear();
    return {};
  }
  void press(const std::string& accelerator, shell::HotkeyState state) {
    // Runs the handler on the calling thread. The text must match the registered one exactly,
    // otherwise at() throws std::out_of_range.
    registered.at(accelerator)(accelerator, state);
  }

  std::map<std::string, Handler> registered;
  int unregister_calls = 0;
  std::string refuse;  // when set, registration fails with this text
};

// The app side of the fake. A test can reset `window` to null to act as an app without one;
// lookups then return null.
class FakeApp : public shell::AppHandle {
 public:
  std::shared_ptr<shell::Window> get_window(std::string_view label) override {
    if (window && window->label() == label)
      return window;
    return nullptr;
  }
  // The program's one window is `main`.
  std::shared_ptr<shell::Window> main_window() override { return get_window("main"); }
  Result<std::filesystem::path> app_config_dir() override { return config_dir; }
  // Runs the task at once on the caller's thread, so its effects are visible when this returns and
  // no event loop is needed.
  void run_on_main_thread(std::function<void()> fn) override { fn(); }
  // Only logged: the window's `visible` field stays as it was.
  void hide_app() override { record("hide_app"); }
  void show_app() override { record("show_app"); }
  shell::HotkeyService& hotkeys() override { return hotkey_service; }

  std::vector<std::string> take_calls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
  FakeHotkeys hotkey_service;
  std::filesystem::path config_dir = "/nonexistent";
  /// Called with each recorded call as it happens, e.g. to interleave it with other logs.
  std::function<void(const std::string&)> on_call;

 private:
  void record(std::string call) {
    // Called before the lock is taken, so the callback may itself use take_calls without deadlock;
    // the current call is not in the log yet at that point.
    if (on_call)
      on_call(call);
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace vantorelle::fakes
