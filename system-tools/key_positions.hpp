#pragma once

// Key positions: a macOS key code names a place on the keyboard, and XKB names the same places
// ("AC01" is the key right of Caps Lock). Sending the X key at that place makes a combination
// mean the same key on every layout.

#include "x11.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "key_script_reader.hpp"

namespace vantorelle::tools {

/// The XKB name of the key at the position of macOS key code `key_code`, if it has one.
std::optional<std::string_view> position_of_key_code(int key_code);

/// The XKB name of the (left) key of `modifier`.
std::string_view position_of_modifier(Modifier modifier);

/// The X key codes of the server's keyboard, looked up by XKB key name.
class KeyboardPositions {
 public:
  /// Reads the server's key names; none when the server has no XKB.
  static std::optional<KeyboardPositions> read(Display* display);

  /// The X key code at `position` ("AC01"), aliases included; none when the keyboard has none.
  std::optional<KeyCode> key_code(std::string_view position) const;

 private:
  KeyboardPositions() = default;
  // Key code to its four-character name, empty where unnamed.
  std::array<std::array<char, 4>, 256> names_{};
  struct Alias {
    std::array<char, 4> real;
    std::array<char, 4> alias;
  };
  std::vector<Alias> aliases_;
};

}  // namespace vantorelle::tools
