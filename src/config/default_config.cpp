/*
 * Assembles the starting board in memory from fixed sample values, with make_button filling in
 * each button and default_config placing them on one page; only the pairing code can differ from
 * one call to the next.
 */
#include "config/default_config.hpp"

#include <utility>

#include "config/pairing_code.hpp"

namespace vantorelle {

Button make_button(std::string id, std::uint32_t col, std::string label, std::string icon,
                   std::string color, std::optional<Action> action) {
  Button button;
  button.id = std::move(id);
  button.row = 0;
  button.col = col;
  button.label = std::move(label);
  button.icon = std::move(icon);
  button.color = std::move(color);
  button.action = std::move(action);
  return button;
}

Config default_config() {
  Page page;
  page.id = "page-main";
  page.name = "メイン";
  page.buttons.push_back(make_button("sample-screenshot", 0, "スクショ", "camera", "solid",
                                     Hotkey{{"cmd", "shift", "4"}}));
  page.buttons.push_back(
      make_button("sample-browser", 1, "Safari", "compass", "muted", LaunchApp{"Safari"}));
  page.buttons.push_back(
      make_button("sample-text", 2, "あいさつ", "type", "outline", TypeText{"お疲れさまです。"}));

  Config config;
  config.version = 1;
  config.grid = Grid{3, 5};
  // The page is moved into the config here, so its buttons have to be added before this step.
  config.pages.push_back(std::move(page));
  config.settings.toggleHotkey = "CommandOrControl+Shift+Space";
  config.settings.alwaysOnTop = true;
  config.settings.theme = "system";
  config.settings.remote.enabled = false;
  // Drawn even though remote is disabled, so the field holds six digits from the start; a caller
  // that wants a stable code must keep this config.
  config.settings.remote.code = generate_pairing_code();
  return config;
}

}  // namespace vantorelle
