#include "shell/accelerator.hpp"

#include <algorithm>
#include <cctype>

namespace vantorelle::shell {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Returns false, leaving acc untouched, when the token is no modifier. Repeating a modifier or
// mixing its aliases just sets the same flag again.
bool set_modifier(std::string_view token, Accelerator& acc) {
  const std::string t = lower(token);
  if (t == "commandorcontrol" || t == "cmdorctrl") {
#ifdef __APPLE__
    acc.super = true;
#else
    acc.control = true;
#endif
  } else if (t == "control" || t == "ctrl") {
    acc.control = true;
  } else if (t == "alt" || t == "option") {
    acc.alt = true;
  } else if (t == "shift") {
    acc.shift = true;
  } else if (t == "super" || t == "meta" || t == "command" || t == "cmd") {
    acc.super = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool is_accelerator_key_code(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key")
    return code[3] >= 'A' && code[3] <= 'Z';
  if (code.size() == 6 && code.substr(0, 5) == "Digit")
    return code[5] >= '0' && code[5] <= '9';
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    const std::string_view n = code.substr(1);
    if (!std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    const int v = std::stoi(std::string(n));
    return n[0] != '0' && v >= 1 && v <= 12;
  }
  return named_key(code).has_value();
}

std::optional<NamedKey> named_key(std::string_view code) {
  for (const auto& named : NAMED_KEYS) {
    if (named.code == code)
      return named.key;
  }
  return std::nullopt;
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty())
    return make_error("the accelerator is empty");
  Accelerator acc;
  bool have_key = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view token =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // Catches a leading, doubled or trailing "+". For "Shift+" the second round starts at 6, the
    // text's length, where substr is still valid and yields an empty part.
    if (token.empty())
      return make_error("empty part in accelerator \"" + std::string(text) + "\"");
    if (!set_modifier(token, acc)) {
      if (!is_accelerator_key_code(token)) {
        return make_error("unknown key or modifier \"" + std::string(token) + "\"");
      }
      if (have_key)
        return make_error("more than one key in \"" + std::string(text) + "\"");
      acc.code = std::string(token);
      have_key = true;
    }
    if (plus == std::string_view::npos)
      break;
    start = plus + 1;
  }
  // Reached by texts made of modifiers alone, such as "Control+Shift".
  if (!have_key)
    return make_error("no key in accelerator \"" + std::string(text) + "\"");
  return acc;
}

}  // namespace vantorelle::shell
