#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/text.hpp"
#include "config/json_node.hpp"

namespace vantorelle {
namespace {

using Kind = JsonNode::Kind;
using Json = nlohmann::json;

// nlohmann's number overflow, reported through parse_error.
constexpr int NUMBER_OVERFLOW_ID = 406;

/// Builds the ordered tree from the parser's events, keeping every entry of an object.
class NodeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit NodeBuilder(std::size_t size) : size_(size) {}

  bool null() {
    place();
    return true;
  }
  bool boolean(bool value) {
    JsonNode& node = place();
    node.kind = Kind::boolean;
    node.boolean = value;
    return true;
  }
  bool number_integer(number_integer_t value) {
    JsonNode& node = place();
    // nlohmann reports only numbers written with a minus sign here; "-0" is the integer zero.
    if (value < 0) {
      node.kind = Kind::negative_integer;
      node.negative_value = value;
    } else {
      node.kind = Kind::unsigned_integer;
      node.unsigned_value = static_cast<std::uint64_t>(value);
    }
    return true;
  }
  bool number_unsigned(number_unsigned_t value) {
    JsonNode& node = place();
    node.kind = Kind::unsigned_integer;
    node.unsigned_value = value;
    return true;
  }
  bool number_float(number_float_t value, const string_t& /*lexeme*/) {
    JsonNode& node = place();
    node.kind = Kind::floating;
    node.float_value = value;
    return true;
  }
  bool string(string_t& value) {
    JsonNode& node = place();
    node.kind = Kind::string;
    node.text = std::move(value);
    return true;
  }
  bool binary(binary_t& /*value*/) { return fail("expected value"); }

  bool start_object(std::size_t /*elements*/) { return open(Kind::object); }
  bool key(string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t /*elements*/) { return open(Kind::array); }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& ex) {
    if (ex.id == NUMBER_OVERFLOW_ID) {
      return fail("number out of range");
    }
    // Only the position is taken from the library: its words for an error change between its
    // versions. `position` counts the bytes read, the end of the input once more.
    if (position > size_) {
      return fail("unexpected end of input");
    }
    return fail("syntax error at byte " + std::to_string(position));
  }

  JsonNode take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // The node for the next value: the root, the next element, or the value of the last key.
  // Only the innermost open value grows, so the pointers to the open values stay valid.
  JsonNode& place() {
    if (open_.empty()) {
      return root_;
    }
    JsonNode& parent = *open_.back();
    if (parent.kind == Kind::array) {
      return parent.elements.emplace_back();
    }
    return parent.entries.emplace_back(JsonEntry{std::move(key_), {}}).value;
  }

  bool open(Kind kind) {
    if (open_.size() >= static_cast<std::size_t>(JSON_NESTING_LIMIT)) {
      return fail("recursion limit exceeded");
    }
    JsonNode& node = place();
    node.kind = kind;
    open_.push_back(&node);
    return true;
  }

  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  std::size_t size_;
  JsonNode root_;
  std::vector<JsonNode*> open_;
  std::string key_;
  std::string error_;
};

}  // namespace

Result<JsonNode> parse_json_text(std::string_view text) {
  if (!is_valid_utf8(text)) {
    return make_error("invalid unicode code point");
  }
  // nlohmann skips a byte-order mark; in a JSON text it is no white space.
  if (text.starts_with("\xEF\xBB\xBF")) {
    return make_error("expected value");
  }
  NodeBuilder builder(text.size());
  if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false)) {
    return make_error(builder.error().empty() ? std::string("expected value") : builder.error());
  }
  return builder.take_root();
}

}  // namespace vantorelle
