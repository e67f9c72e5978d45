#include "key_script_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "actions/key_script.hpp"

namespace vantorelle::tools {
namespace {

constexpr std::array<std::pair<std::string_view, Modifier>, 4> CLAUSE_MODIFIERS = {{
    {"control down", Modifier::control},
    {"option down", Modifier::alt},
    {"shift down", Modifier::shift},
    {"command down", Modifier::super},
}};

constexpr std::string_view USING = " using {";

Error not_understood() {
  return make_error(
      "this osascript only runs the script 'tell application \"System Events\" to key code N' "
      "with an optional 'using {...}' list of modifiers");
}

bool known_code(int code) {
  return std::any_of(KEY_CODES.begin(), KEY_CODES.end(),
                     [code](const auto& entry) { return entry.second == code; });
}

// The digits the text starts with, written as the program writes a number (no sign, no
// leading zero).
std::optional<std::string_view> read_digits(std::string_view text) {
  std::size_t size = 0;
  while (size < text.size() && text[size] >= '0' && text[size] <= '9')
    ++size;
  // Both "" and "07" are refused, while "0" passes. For "12x" the result is "12", and the caller
  // rejects the rest.
  if (size == 0 || (size > 1 && text[0] == '0'))
    return std::nullopt;
  return text.substr(0, size);
}

}  // namespace

Result<KeyStroke> read_key_script(std::string_view script) {
  // Compared as a whole before the general parse, because the clause table would turn "command
  // down" into Super instead of Control.
  if (script == PASTE_SCRIPT)
    return KeyStroke{9, {Modifier::control}};
  if (!script.starts_with(KEY_SCRIPT_PREFIX))
    return not_understood();
  std::string_view rest = script.substr(KEY_SCRIPT_PREFIX.size());
  const auto digits = read_digits(rest);
  if (!digits)
    return not_understood();
  rest.remove_prefix(digits->size());

  KeyStroke stroke;
  // On overflow from_chars leaves the default 0, which is a real key position, so -1 is set to
  // make the check at the end fail.
  if (std::from_chars(digits->data(), digits->data() + digits->size(), stroke.key_code).ec !=
      std::errc{})
    stroke.key_code = -1;  // too large for any key
  if (!rest.empty()) {
    if (!rest.starts_with(USING) || !rest.ends_with('}'))
      return not_understood();
    // The prefix ends in an opening brace, so it cannot overlap the closing one and the length
    // cannot underflow. " using {shift down, command down}" has 33 characters; taking off 8 and 1
    // leaves the 24 of the list.
    rest = rest.substr(USING.size(), rest.size() - USING.size() - 1);
    for (;;) {
      const std::string_view clause = rest.substr(0, rest.find(", "));
      const auto* found = std::find_if(CLAUSE_MODIFIERS.begin(), CLAUSE_MODIFIERS.end(),
                                       [&](const auto& entry) { return entry.first == clause; });
      if (found == CLAUSE_MODIFIERS.end())
        return not_understood();
      // A modifier named twice is held once.
      if (std::find(stroke.modifiers.begin(), stroke.modifiers.end(), found->second) ==
          stroke.modifiers.end())
        stroke.modifiers.push_back(found->second);
      // Without a further ", " the clause is the whole rest, which ends the loop. An empty list or
      // a trailing ", " yields an empty clause, which the table lookup refuses.
      if (clause.size() == rest.size())
        break;
      rest.remove_prefix(clause.size() + 2);
    }
  }
  if (!known_code(stroke.key_code))
    return make_error("no key has the key code " + std::string(*digits));
  return stroke;
}

}  // namespace vantorelle::tools
