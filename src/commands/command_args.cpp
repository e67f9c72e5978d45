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

// The argument `key` as a `T`, or the error that names what it is instead.
template <class T>
Result<T> typed_arg(const nlohmann::json& args, std::string_view command, std::string_view key,
                    bool (nlohmann::json::*is_type)() const noexcept, std::string_view expected) {
  auto v = find_arg(args, command, key);
  if (!v)
    return make_error(v.error());
  if (!((**v).*is_type)())
    return make_error(
        invalid_args(command, key, invalid_type_message(describe_value(**v), expected)));
  return (*v)->get<T>();
}

}  // namespace

Result<std::string> text_arg(const nlohmann::json& args, std::string_view command,
                             std::string_view key) {
  return typed_arg<std::string>(args, command, key, &nlohmann::json::is_string, "a string");
}

Result<bool> bool_arg(const nlohmann::json& args, std::string_view command, std::string_view key) {
  return typed_arg<bool>(args, command, key, &nlohmann::json::is_boolean, "a boolean");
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
