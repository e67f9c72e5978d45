#pragma once

// Accelerator texts of the global show/hide hotkey: modifier tokens and one key code joined by
// "+", for example "CommandOrControl+Shift+Space".

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vantorelle::shell {

struct Accelerator {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // Command on macOS, the Windows or Super key elsewhere
  /// The key as a W3C UI Events `code`: "KeyK", "Digit1", "F5", "Space", "ArrowUp", ...
  std::string code;
  bool operator==(const Accelerator&) const = default;
};

/// Parses an accelerator text. Modifiers: "CommandOrControl" (Command on macOS, Control
/// elsewhere), "Control", "Alt", "Shift", "Super", with the usual aliases, in any case and order;
/// exactly one key, given by its code.
Result<Accelerator> parse_accelerator(std::string_view text);

/// True for the key codes the parser takes.
bool is_accelerator_key_code(std::string_view code);

}  // namespace vantorelle::shell
