#pragma once

// The bridge's reading of a command's arguments, before the command's body runs.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/board.hpp"

namespace vantorelle {

/// The text argument `key` of command `command`, or the bridge's error text.
Result<std::string> text_arg(const nlohmann::json& args, std::string_view command,
                             std::string_view key);
/// The boolean argument `key` of command `command`, or the bridge's error text.
Result<bool> bool_arg(const nlohmann::json& args, std::string_view command, std::string_view key);
/// The board argument `key` of command `command`, read by the board reader.
Result<Config> config_arg(const nlohmann::json& args, std::string_view command,
                          std::string_view key);

}  // namespace vantorelle
