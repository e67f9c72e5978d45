#include "commands/command_args.hpp"

#include "config/config_json.hpp"
#include "config/json_value.hpp"
#include "config/read_errors.hpp"

namespace vantorelle {
namespace {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

// The argument `key`, or null when absent.
Result<const nlohmann::json*> find_arg(const nlohmann::json& args, std::string_view command,
                                       std::string_view key) {
  if (args.is_object()) {
    auto it = args.find(key);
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
    return make_error(
        invalid_args(command, key, invalid_type_message(describe_value(**v), "a string")));
  }
  return (*v)->get<std::string>();
}

Result<bool> bool_arg(const nlohmann::json& args, std::string_view command, std::string_view key) {
  auto v = find_arg(args, command, key);
  if (!v)
    return make_error(v.error());
  if (!(*v)->is_boolean()) {
    return make_error(
        invalid_args(command, key, invalid_type_message(describe_value(**v), "a boolean")));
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
