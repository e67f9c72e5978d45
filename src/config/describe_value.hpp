#pragma once

// The words for a JSON value met where another was expected, as the board reader and the
// commands' argument checks put them in their error texts.

#include <nlohmann/json.hpp>
#include <string>

#include "config/json_node.hpp"

namespace vantorelle {

/// "null", "boolean `true`", "integer `5`", "floating point `2.0`", "string \"x\"", "sequence"
/// or "map".
std::string describe_value(const JsonNode& v);
/// The same for a parsed value; a binary one is a "byte array", a discarded one "null".
std::string describe_value(const nlohmann::json& v);

}  // namespace vantorelle
