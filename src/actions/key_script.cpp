/*
 * Looks each name up among the modifiers first, then the keys, gathering clauses and one key code,
 * and joins them into a single AppleScript line; the first unknown name ends the work.
 */
#include "actions/key_script.hpp"

#include <optional>

namespace vantorelle {
namespace {

template <class Table>
auto find_in(const Table& table, std::string_view name)
    -> std::optional<typename Table::value_type::second_type> {
  for (const auto& [key, value] : table) {
    if (key == name)
      return value;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> key_script(const std::vector<std::string>& keys) {
  std::vector<std::string_view> clauses;
  // Optional because 0 is a real code ("a"). A later key overwrites an earlier one: cmd, c, v
  // gives "key code 9 using {command down}".
  std::optional<int> code;
  for (const auto& name : keys) {
    if (auto clause = find_in(MODIFIER_CLAUSES, name))
      clauses.push_back(*clause);
    else if (auto key = find_in(KEY_CODES, name))
      code = *key;
    else
      return make_error("知らないキーです: " + name);
  }
  if (!code)
    return make_error("ショートカットのキーが入っていません");

  std::string script(KEY_SCRIPT_PREFIX);
  script += std::to_string(*code);
  if (!clauses.empty()) {
    script += " using {";
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      if (i > 0)
        script += ", ";
      script += clauses[i];
    }
    script += "}";
  }
  return script;
}

}  // namespace vantorelle
