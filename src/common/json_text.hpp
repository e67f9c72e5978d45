#pragma once

// The one way the program writes a JSON value as text.

#include <concepts>
#include <nlohmann/json.hpp>
#include <string>

namespace vantorelle {

/// `value` as JSON text, compact or with `indent` blanks per level: UTF-8 as is, escaping only
/// what JSON requires (\" \\ \b \t \n \f \r, other characters below U+0020 as \u00xx in
/// lower-case hex); ill-formed UTF-8 becomes U+FFFD.
std::string json_to_text(const nlohmann::json& value, int indent = -1);
/// The same for a value that keeps its keys in insertion order; a template, so that a text or a
/// number converts to the plain value above without ambiguity.
template <class Json>
requires std::same_as<Json, nlohmann::ordered_json> std::string json_to_text(const Json& value,
                                                                             int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vantorelle
