#include "config/describe_value.hpp"

#include "config/read_errors.hpp"

namespace vantorelle {

std::string describe_value(const JsonNode& v) {
  switch (v.kind) {
    case JsonNode::Kind::null:
      return "null";
    case JsonNode::Kind::boolean:
      return unexpected_bool(v.boolean);
    case JsonNode::Kind::unsigned_integer:
      return unexpected_unsigned(v.unsigned_value);
    case JsonNode::Kind::negative_integer:
      return unexpected_signed(v.negative_value);
    case JsonNode::Kind::floating:
      return unexpected_float(v.float_value);
    case JsonNode::Kind::string:
      return unexpected_string(v.text);
    case JsonNode::Kind::array:
      return "sequence";
    case JsonNode::Kind::object:
      return "map";
  }
  return "null";
}

std::string describe_value(const nlohmann::json& v) {
  using Type = nlohmann::json::value_t;
  switch (v.type()) {
    case Type::boolean:
      return unexpected_bool(v.get<bool>());
    case Type::number_unsigned:
      return unexpected_unsigned(v.get<std::uint64_t>());
    case Type::number_integer:
      return unexpected_signed(v.get<std::int64_t>());
    case Type::number_float:
      return unexpected_float(v.get<double>());
    case Type::string:
      return unexpected_string(v.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    default:
      return "null";
  }
}

}  // namespace vantorelle
