/*
 * Turns the JSON arguments of a page command into typed values, or into an error text naming the
 * command and the key. Each reader takes the same path: find_arg locates the value, a type check
 * or the board reader examines it, and invalid_args words a refusal. text_arg and bool_arg convert
 * nothing, so the number 1 is not accepted as a boolean.
 */
#include "commands/command_args.hpp"

#include "config/config_json.hpp"
#include "config/read_errors.hpp"

namespace vantorelle {
namespace {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

// Words the value that was found, for the message that also says what was expected. Parsed
// integers come in two kinds: 5 is stored as unsigned and -5 as signed, so each needs its own
// case.
std::string describe(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return unexpected_bool(v.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      return unexpected_unsigned(v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return unexpected_signed(v.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return unexpected_float(v.get<double>());
    case nlohmann::json::value_t::string:
      return unexpected_string(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// The argument `key`, or null when absent.
Result<const nlohmann::json*> find_arg(const nlohmann::json& args, std::string_view command,
                                       std::string_view key) {
  // Arguments that are not an object give the same missing-key error. A key that holds null counts
  // as found, and text_arg and bool_arg then refuse it as `null`.
  if (args.is_object()) {
    auto it = args.find(key);
    // The pointer leads into `args`, so it is valid only as long as that object lives unchanged.
    if (it != args.end())
      return &*it;
  }
  return make_error("command " + std::string(command) + " missing required key " +
                    std::string(key));
}

}  // namespace

Result<std::string> text_arg(const nlohmann::json& args, std::string_view command,
                             std::string_view key) {
  auto v = find_arg(args, command, key);
  if (!v)
    return make_error(v.error());
  if (!(*v)->is_string()) {
    return make_error(invalid_args(command, key, invalid_type_message(describe(**v), "a string")));
  }
  return (*v)->get<std::string>();
}

Result<bool> bool_arg(const nlohmann::json& args, std::string_view command, std::string_view key) {
  auto v = find_arg(args, command, key);
  if (!v)
    return make_error(v.error());
  if (!(*v)->is_boolean()) {
    return make_error(invalid_args(command, key, invalid_type_message(describe(**v), "a boolean")));
  }
  return (*v)->get<bool>();
}

Result<Config> config_arg(const nlohmann::json& args, std::string_view command,
                          std::string_view key) {
  auto v = find_arg(args, command, key);
  if (!v)
    return make_error(v.error());
  auto config = config_from_value(**v);
  if (!config)
    return make_error(invalid_args(command, key, config.error()));
  return std::move(*config);
}

}  // namespace vantorelle
