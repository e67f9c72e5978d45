#pragma once

// Reads the one kind of AppleScript the program sends: a key code through System Events,
// optionally with modifiers held.

#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vantorelle::tools {

/// The modifiers as this platform has them: "command down" is the Super key.
enum class Modifier { control, alt, shift, super };

/// What a key script asks for.
struct KeyStroke {
  /// A macOS virtual key code: a key position.
  int key_code = 0;
  /// Each modifier once, in the order of the script.
  std::vector<Modifier> modifiers;

  bool operator==(const KeyStroke&) const = default;
};

/// The key stroke of `script`. The program's paste script (Command-V) gives Control-V, the paste
/// shortcut here. Any other text, or a key code no key has, fails with a one-line error.
Result<KeyStroke> read_key_script(std::string_view script);

}  // namespace vantorelle::tools
