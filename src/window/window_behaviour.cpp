#include "window/window_behaviour.hpp"

#include <iostream>
#include <string>

#include "common/text.hpp"

namespace vantorelle {

void apply_settings(const shell::AppPtr& app, const Config& config) {
  if (auto window = app->main_window()) {
    (void)window->set_always_on_top(config.settings.alwaysOnTop);
  }
  // Always start from no hotkey, so a refused text leaves none rather than a stale one.
  (void)app->hotkeys().unregister_all();

  const std::string accelerator(trim_white_space(config.settings.toggleHotkey));
  if (accelerator.empty())
    return;

  // The handler holds the handle weakly: the service lives inside the application.
  std::weak_ptr<shell::AppHandle> weak = app;
  auto registered = app->hotkeys().register_hotkey(
      accelerator, [weak](std::string_view text, shell::HotkeyState state) {
        if (auto app = weak.lock())
          toggle_main_window(app, text, state);
      });
  if (!registered) {
    std::cerr << "Vantorelle: ホットキー " << accelerator
              << " を登録できません: " << registered.error() << std::endl;
  }
}

void toggle_main_window(const shell::AppPtr& app, std::string_view /*accelerator*/,
                        shell::HotkeyState state) {
  if (state != shell::HotkeyState::pressed)
    return;
  auto window = app->main_window();
  if (!window)
    return;
  const auto visible = window->is_visible();
  if (visible && *visible) {
    (void)window->hide();
  } else {
    (void)window->show();
  }
}

}  // namespace vantorelle
