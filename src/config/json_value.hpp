#pragma once

// The two kinds of JSON tree the program reads values from, behind one set of accessors: the
// ordered tree parsed from text, and a parsed nlohmann value (std::map: keys ascending, each
// once). The board reader walks both; the commands' arguments are the second.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "config/json_node.hpp"
#include "config/read_errors.hpp"

namespace vantorelle {

inline JsonNode::Kind kind_of(const JsonNode& v) {
  return v.kind;
}

inline JsonNode::Kind kind_of(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::boolean:
      return JsonNode::Kind::boolean;
    case nlohmann::json::value_t::number_unsigned:
      return JsonNode::Kind::unsigned_integer;
    case nlohmann::json::value_t::number_integer:
      return v.get<std::int64_t>() < 0 ? JsonNode::Kind::negative_integer
                                       : JsonNode::Kind::unsigned_integer;
    case nlohmann::json::value_t::number_float:
      return JsonNode::Kind::floating;
    case nlohmann::json::value_t::string:
      return JsonNode::Kind::string;
    case nlohmann::json::value_t::array:
      return JsonNode::Kind::array;
    case nlohmann::json::value_t::object:
      return JsonNode::Kind::object;
    default:
      return JsonNode::Kind::null;
  }
}

inline bool bool_of(const JsonNode& v) {
  return v.boolean;
}
inline bool bool_of(const nlohmann::json& v) {
  return v.get<bool>();
}
inline std::uint64_t unsigned_of(const JsonNode& v) {
  return v.unsigned_value;
}
inline std::uint64_t unsigned_of(const nlohmann::json& v) {
  return v.is_number_unsigned() ? v.get<std::uint64_t>()
                                : static_cast<std::uint64_t>(v.get<std::int64_t>());
}
inline std::int64_t negative_of(const JsonNode& v) {
  return v.negative_value;
}
inline std::int64_t negative_of(const nlohmann::json& v) {
  return v.get<std::int64_t>();
}
inline double float_of(const JsonNode& v) {
  return v.float_value;
}
inline double float_of(const nlohmann::json& v) {
  return v.get<double>();
}
inline const std::string& string_of(const JsonNode& v) {
  return v.text;
}
inline const std::string& string_of(const nlohmann::json& v) {
  return v.get_ref<const std::string&>();
}
inline std::size_t size_of(const JsonNode& v) {
  return v.elements.size();
}
inline std::size_t size_of(const nlohmann::json& v) {
  return v.size();
}
inline const JsonNode& element_of(const JsonNode& v, std::size_t i) {
  return v.elements[i];
}
inline const nlohmann::json& element_of(const nlohmann::json& v, std::size_t i) {
  return v[i];
}

/// Calls `fn(key, value)` for each entry until it answers false.
template <class Fn>
void for_each_entry(const JsonNode& v, Fn&& fn) {
  for (const JsonEntry& entry : v.entries) {
    if (!fn(std::string_view(entry.key), entry.value)) {
      return;
    }
  }
}

template <class Fn>
void for_each_entry(const nlohmann::json& v, Fn&& fn) {
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!fn(std::string_view(it.key()), it.value())) {
      return;
    }
  }
}

/// The words for a value met where another was expected, as the error texts put them: "null",
/// "boolean `true`", "integer `5`", "floating point `2.0`", "string \"x\"", "sequence", "map",
/// or "byte array" for nlohmann's binary value.
template <class V>
std::string describe_value(const V& v) {
  if constexpr (std::is_same_v<V, nlohmann::json>) {
    if (v.is_binary())
      return "byte array";
  }
  switch (kind_of(v)) {
    case JsonNode::Kind::null:
      return "null";
    case JsonNode::Kind::boolean:
      return unexpected_bool(bool_of(v));
    case JsonNode::Kind::unsigned_integer:
      return unexpected_unsigned(unsigned_of(v));
    case JsonNode::Kind::negative_integer:
      return unexpected_signed(negative_of(v));
    case JsonNode::Kind::floating:
      return unexpected_float(float_of(v));
    case JsonNode::Kind::string:
      return unexpected_string(string_of(v));
    case JsonNode::Kind::array:
      return "sequence";
    case JsonNode::Kind::object:
      return "map";
  }
  return "null";
}

}  // namespace vantorelle
