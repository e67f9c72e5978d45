#pragma once

// The one JSON form of the board: two writers (declaration order and sorted order) and the
// readers from JSON text and from a parsed JSON value.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "common/result.hpp"
#include "config/board.hpp"

namespace vantorelle {

/// The board as a JSON value whose objects keep their keys in ascending order.
nlohmann::json config_to_value(const Config& config);
/// A button's `action` entry as `config_to_value` writes it: null for none.
nlohmann::json action_to_value(const std::optional<Action>& action);

/// The board as JSON text, keys in declaration order; pretty for the file, else compact.
std::string config_to_json(const Config& config, bool pretty);

/// Reads a board from a parsed JSON value.
Result<Config> config_from_value(const nlohmann::json& value);
/// Reads a board from JSON text holding one value with nothing but white space around it.
Result<Config> config_from_json(std::string_view text);

}  // namespace vantorelle
