/*
 * Reads a client's JSON text into one of three messages, or into nothing. The parser sends its
 * events to TopLevelReader, which tracks the nesting depth and records just the top-level keys the
 * messages use; parse_client_message then checks those fields and picks the message by type.
 * Malformed text, a needed key that is missing, repeated or not a string, and an unknown type all
 * give nullopt, without telling the caller which it was. Other keys are ignored.
 */
#include "server/client_message.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace vantorelle::server {
namespace {

// What one top-level key of the object held: how often it stood there and its last text.
struct Field {
  // Counted so that single_string can refuse a repeated key: {"type":"ping","type":"ping"} gives
  // no message.
  int count = 0;
  bool is_string = false;
  std::string text;
};

// Reads the object without building it: nested values are only counted through, so a deep or
// large message costs no memory beyond the parser's own.
class TopLevelReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  Field type, code, button_id;
  bool top_is_object = false;

  bool null() override { return value(false, {}); }
  bool boolean(bool) override { return value(false, {}); }
  bool number_integer(number_integer_t) override { return value(false, {}); }
  bool number_unsigned(number_unsigned_t) override { return value(false, {}); }
  bool number_float(number_float_t, const string_t&) override { return value(false, {}); }
  bool string(string_t& s) override { return value(true, s); }
  bool binary(binary_t&) override { return value(false, {}); }

  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    current_ = nullptr;
    // Keys of nested objects are passed over: in {"x":{"type":"run"}} the inner key arrives at
    // depth 2 and is not counted.
    if (depth_ != 1)
      return true;
    if (k == "type") {
      current_ = &type;
    } else if (k == "code") {
      current_ = &code;
    } else if (k == "buttonId") {
      current_ = &button_id;
    }
    if (current_)
      ++current_->count;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool open(bool object) {
    if (depth_ == 0)
      top_is_object = object;
    // Runs before the depth goes up, so a wanted key that holds an object or array is marked as
    // not a string.
    if (depth_ == 1)
      mark(false, {});
    ++depth_;
    // False for a top-level array, which stops the parse at its first bracket.
    return top_is_object;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool value(bool is_string, std::string_view text) {
    if (depth_ == 0)
      return false;  // a bare value, not an object
    if (depth_ == 1)
      mark(is_string, text);
    return true;
  }
  void mark(bool is_string, std::string_view text) {
    if (!current_)
      return;
    current_->is_string = is_string;
    current_->text = is_string ? std::string(text) : std::string();
    current_ = nullptr;
  }

  std::size_t depth_ = 0;
  Field* current_ = nullptr;
};

bool single_string(const Field& f) {
  return f.count == 1 && f.is_string;
}

}  // namespace

std::optional<ClientMessage> parse_client_message(std::string_view text) {
  TopLevelReader reader;
  bool ok = false;
  try {
    // The final true is strict mode: anything but white space after the object fails the parse.
    ok = nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true);
  } catch (...) {
    return std::nullopt;
  }
  if (!ok || !reader.top_is_object || !single_string(reader.type))
    return std::nullopt;

  const std::string& kind = reader.type.text;
  if (kind == "hello") {
    // Just the key this type needs is checked, so a hello that also carries a buttonId of whatever
    // kind still passes.
    if (!single_string(reader.code))
      return std::nullopt;
    return Hello{std::move(reader.code.text)};
  }
  if (kind == "run") {
    if (!single_string(reader.button_id))
      return std::nullopt;
    return Run{std::move(reader.button_id.text)};
  }
  if (kind == "ping")
    return Ping{};
  return std::nullopt;
}

}  // namespace vantorelle::server
