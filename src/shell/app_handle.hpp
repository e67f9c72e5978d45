#pragma once

// What the core needs of the application shell. The platform backend (GTK on Linux) implements
// it; tests give fakes. Every call may be made from any thread: the backend runs window and
// hotkey work on the main thread, queries wait for their answer there.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>

#include "common/result.hpp"

namespace vantorelle::shell {

/// One web-view window of the shell.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  /// Whether the window has the keyboard focus.
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_visible() = 0;
  /// Shows the window where it was, without giving it focus.
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status set_focusable(bool focusable) = 0;
  /// Gives the window the keyboard focus.
  virtual Status set_focus() = 0;
  virtual Status set_always_on_top(bool on_top) = 0;
};

enum class HotkeyState { pressed, released };

/// The system-wide hotkey service.
class HotkeyService {
 public:
  using Handler = std::function<void(std::string_view accelerator, HotkeyState state)>;
  virtual ~HotkeyService() = default;

  /// Parses `accelerator` and registers it with the system; the handler runs on the main thread.
  virtual Status register_hotkey(std::string_view accelerator, Handler handler) = 0;
  virtual Status unregister_all() = 0;
};

/// Process-wide state handed to the shell and found again by its type.
class ManagedState {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  /// The managed value of type T, or null before it was handed over.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

/// The application handle. Copies are shared pointers to it.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  ManagedState& managed() { return managed_; }
  template <class T>
  std::shared_ptr<T> state() const {
    return managed_.get<T>();
  }

  /// The window with this label, or null.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  /// The window made from the application context's window definition, or null before it
  /// exists.
  virtual std::shared_ptr<Window> main_window() = 0;
  /// The per-user configuration directory of the application's identifier.
  virtual Result<std::filesystem::path> app_config_dir() = 0;
  /// Runs `fn` on the main thread later; not awaited.
  virtual void run_on_main_thread(std::function<void()> fn) = 0;
  /// Hides the whole application (focus goes back to the window the user was in); posted to
  /// the main thread, not awaited.
  virtual void hide_app() = 0;
  /// Shows the whole application again without activating it; posted, not awaited.
  virtual void show_app() = 0;
  virtual HotkeyService& hotkeys() = 0;

 private:
  ManagedState managed_;
};

using AppPtr = std::shared_ptr<AppHandle>;

}  // namespace vantorelle::shell
