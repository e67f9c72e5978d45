#pragma once

// Accelerator texts of the global show/hide hotkey: modifier tokens and one key code joined by
// "+", for example "CommandOrControl+Shift+Space".

#include <array>
#include <optional>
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

/// The keys the parser takes by name, besides KeyA to KeyZ, Digit0 to Digit9 and F1 to F12. A
/// backend maps each of them to its own key.
enum class NamedKey {
  enter,
  numpad_enter,
  tab,
  space,
  backspace,
  escape,
  del,
  home,
  end,
  page_up,
  page_down,
  arrow_left,
  arrow_right,
  arrow_up,
  arrow_down,
  minus,
  equal,
  bracket_left,
  bracket_right,
  backslash,
  semicolon,
  quote,
  comma,
  period,
  slash,
  backquote,
};

struct NamedKeyCode {
  NamedKey key;
  std::string_view code;
};

/// Every named key with its code: the one list of the named codes.
inline constexpr std::array<NamedKeyCode, 26> NAMED_KEYS = {{
    {NamedKey::enter, "Enter"},
    {NamedKey::numpad_enter, "NumpadEnter"},
    {NamedKey::tab, "Tab"},
    {NamedKey::space, "Space"},
    {NamedKey::backspace, "Backspace"},
    {NamedKey::escape, "Escape"},
    {NamedKey::del, "Delete"},
    {NamedKey::home, "Home"},
    {NamedKey::end, "End"},
    {NamedKey::page_up, "PageUp"},
    {NamedKey::page_down, "PageDown"},
    {NamedKey::arrow_left, "ArrowLeft"},
    {NamedKey::arrow_right, "ArrowRight"},
    {NamedKey::arrow_up, "ArrowUp"},
    {NamedKey::arrow_down, "ArrowDown"},
    {NamedKey::minus, "Minus"},
    {NamedKey::equal, "Equal"},
    {NamedKey::bracket_left, "BracketLeft"},
    {NamedKey::bracket_right, "BracketRight"},
    {NamedKey::backslash, "Backslash"},
    {NamedKey::semicolon, "Semicolon"},
    {NamedKey::quote, "Quote"},
    {NamedKey::comma, "Comma"},
    {NamedKey::period, "Period"},
    {NamedKey::slash, "Slash"},
    {NamedKey::backquote, "Backquote"},
}};

/// The named key whose code is `code`, or nothing.
std::optional<NamedKey> named_key(std::string_view code);

}  // namespace vantorelle::shell
