#include "actions/run_button.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "actions/key_script.hpp"
#include "actions/process.hpp"
#include "actions/tool_runners.hpp"
#include "common/text.hpp"
#include "config/app_state.hpp"

namespace vantorelle {
namespace {

// The button found: its action, which may be none.
using Found = std::optional<std::optional<Action>>;

// Copies the first match under the lock; the tools run after it is released.
Found find_action(AppState& state, std::string_view button_id) {
  std::lock_guard lock(state.current_config_mutex);
  for (const auto& page : state.current_config.pages) {
    for (const auto& button : page.buttons) {
      if (button.id == button_id)
        return button.action;
    }
  }
  return std::nullopt;
}

bool main_window_focused(const shell::AppPtr& app) {
  auto window = app->main_window();
  if (!window)
    return false;
  auto focused = window->is_focused();
  return focused && *focused;
}

Status run_hotkey(const Hotkey& action) {
  auto script = key_script(action.keys);
  if (!script)
    return make_error(script.error());
  return run_osascript(*script);
}

Status run_launch_app(const LaunchApp& action) {
  const auto app = trim_white_space(action.app);
  if (app.empty())
    return make_error("アプリが選ばれていません");
  return run_process({.program = "open", .args = {"-a", std::string(app)}});
}

// "~/" means the home folder when HOME holds text; everything else is opened as written.
std::string expand_home(std::string_view target) {
  if (!target.starts_with("~/"))
    return std::string(target);
  const char* home = std::getenv("HOME");
  if (!home || !is_valid_utf8(home))
    return std::string(target);
  return std::string(home) + "/" + std::string(target.substr(2));
}

Status run_open(const Open& action) {
  const auto target = trim_white_space(action.target);
  if (target.empty())
    return make_error("開く場所が入っていません");
  return run_process({.program = "open", .args = {expand_home(target)}});
}

Status run_type_text(const TypeText& action) {
  if (action.text.empty())
    return make_error("入力する文字が入っていません");
  // The clipboard as it was, raw, whatever pbpaste's exit status; none if it could not run.
  std::optional<std::string> saved;
  if (auto pasted = run_child({.program = "pbpaste"}))
    saved = std::move(pasted->out);

  if (auto copied = copy_to_clipboard(action.text); !copied)
    return copied;
  Status pasted = run_osascript(PASTE_SCRIPT);
  if (saved) {
    try {
      std::thread(restore_clipboard_later, std::move(*saved)).detach();
    } catch (const std::system_error&) {
      // No thread for the restore: the typed text stays on the clipboard.
    }
  }
  return pasted;
}

Status run_action(const Action& action) {
  return std::visit(
      [](const auto& a) -> Status {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, Hotkey>)
          return run_hotkey(a);
        else if constexpr (std::is_same_v<T, LaunchApp>)
          return run_launch_app(a);
        else if constexpr (std::is_same_v<T, Open>)
          return run_open(a);
        else
          return run_type_text(a);
      },
      action);
}

bool sends_keys(const Action& action) {
  return std::holds_alternative<Hotkey>(action) || std::holds_alternative<TypeText>(action);
}

}  // namespace

Status run_button(const shell::AppPtr& app, std::string_view button_id) {
  auto state = app ? app->state<AppState>() : nullptr;
  const Found found = state ? find_action(*state, button_id) : std::nullopt;
  if (!found)
    return make_error("ボタンが見つかりません");
  if (!*found)
    return make_error("このボタンにはまだアクションがありません");
  const Action& action = **found;

  // Keys go to the frontmost application; with our window focused that would be us.
  const bool hidden = sends_keys(action) && main_window_focused(app);
  if (hidden) {
    app->hide_app();
    std::this_thread::sleep_for(HIDE_SETTLE_DELAY);
  }
  Status result = run_action(action);
  if (hidden) {
    std::this_thread::sleep_for(RESHOW_DELAY);
    app->show_app();
  }
  return result;
}

}  // namespace vantorelle
