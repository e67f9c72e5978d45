#pragma once

// The board model: the whole button board and its settings as plain values.
// Field order is part of the JSON form (the declaration-order writer and the array form).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantorelle {

struct Grid {
  std::uint32_t rows = 0;
  std::uint32_t cols = 0;
  bool operator==(const Grid&) const = default;
};

struct Hotkey {
  std::vector<std::string> keys{};
  bool operator==(const Hotkey&) const = default;
};

struct LaunchApp {
  std::string app{};
  bool operator==(const LaunchApp&) const = default;
};

struct Open {
  std::string target{};
  bool operator==(const Open&) const = default;
};

struct TypeText {
  std::string text{};
  bool operator==(const TypeText&) const = default;
};

/// What a button does; the alternatives are in tag order: hotkey, launchApp, open, typeText.
using Action = std::variant<Hotkey, LaunchApp, Open, TypeText>;

struct Button {
  std::string id{};
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string label{};
  std::string icon{};
  std::string color{};
  std::optional<Action> action{};  // none: the button has no action yet
  bool operator==(const Button&) const = default;
};

struct Page {
  std::string id{};
  std::string name{};
  std::vector<Button> buttons{};
  bool operator==(const Page&) const = default;
};

struct RemoteSettings {
  bool enabled = false;
  std::string code{};
  bool operator==(const RemoteSettings&) const = default;
};

struct Settings {
  std::string toggleHotkey{};
  bool alwaysOnTop = false;
  std::string theme{};
  RemoteSettings remote{};
  bool operator==(const Settings&) const = default;
};

struct Config {
  std::uint32_t version = 0;
  Grid grid{};
  std::vector<Page> pages{};
  Settings settings{};
  bool operator==(const Config&) const = default;
};

}  // namespace vantorelle
