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

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

/// One syntax error of nlohmann's parser, taken apart: "syntax error while parsing CONTEXT -
/// unexpected TOKEN; expected WHAT" or "... - LEXER ERROR; last read: '...'[; expected WHAT]".
struct SyntaxError {
  std::string_view context;  // "value", "array", "object", "object key", "object separator"
  std::string_view problem;  // "unexpected ']'" or the lexer's words
  bool at_end;               // the input ended inside the failing token

  bool unexpected(std::string_view token) const {
    return problem.starts_with("unexpected ") && problem.substr(11).starts_with(token);
  }
  bool lexer_error() const { return !problem.starts_with("unexpected "); }
};

SyntaxError split_syntax_error(std::string_view what, bool at_end) {
  SyntaxError e{{}, {}, at_end};
  constexpr std::string_view lead = "while parsing ";
  std::size_t start = what.find(lead);
  if (start == std::string_view::npos) {
    return e;
  }
  what.remove_prefix(start + lead.size());
  std::size_t dash = what.find(" - ");
  e.context = what.substr(0, dash);
  e.problem = dash == std::string_view::npos ? std::string_view{} : what.substr(dash + 3);
  return e;
}

// The texts of the lexer's own failures inside a string, as the board reader words them.
std::string string_error_text(const SyntaxError& e) {
  if (contains(e.problem, "must follow U+D800")) {
    return "lone trailing surrogate in hex escape";
  }
  if (contains(e.problem, "surrogate U+D800..U+DBFF")) {
    return "lone leading surrogate in hex escape";
  }
  if (contains(e.problem, "control character")) {
    return "control character (\\u0000-\\u001F) found while parsing a string";
  }
  if (contains(e.problem, "missing closing quote") ||
      (e.at_end && contains(e.problem, "after backslash"))) {
    return "EOF while parsing a string";
  }
  return "invalid escape";
}

bool is_lower_letter(char c) {
  return c >= 'a' && c <= 'z';
}

/// Whether the literal that failed at `text[read - 1]`, or at the end of `text`, began with a
/// letter of true, false or null rather than with a character that starts no value.
bool literal_was_started(std::string_view text, std::size_t read, bool at_end) {
  // The letters that matched stand right before the failing character.
  const std::size_t end = at_end ? read : read - 1;
  std::size_t start = end;
  while (start > 0 && is_lower_letter(text[start - 1])) {
    --start;
  }
  const char first = start < end ? text[start] : (end < text.size() ? text[end] : '\0');
  return first == 't' || first == 'f' || first == 'n';
}

/// How many characters of the input the lexer's token text stands for: it shows each control
/// character as "<U+XXXX>".
std::size_t text_length_of_token(std::string_view token) {
  std::size_t length = token.size();
  for (std::size_t at = token.find("<U+"); at != std::string_view::npos;
       at = token.find("<U+", at + 1)) {
    length -= std::string_view("<U+0000>").size() - 1;
  }
  return length;
}

/// The board reader's wording for a syntax error. `read` counts the characters taken from
/// `text`, `last_token` is the lexer's text of the failing token, `in_array` whether the
/// innermost open value is an array.
std::string syntax_error_text(const SyntaxError& e, std::string_view text, std::size_t read,
                              std::string_view last_token, bool in_array) {
  const bool number_token = e.unexpected("number literal") ||
                            (e.lexer_error() && e.problem.starts_with("invalid number"));
  // A number's text is its token exactly: a digit right before it means the number before
  // was a zero with more digits after it.
  const std::size_t token_length = text_length_of_token(last_token);
  const std::size_t number_start = read >= token_length ? read - token_length : 0;
  const bool leading_zero = number_token && number_start > 0 && number_start < text.size() &&
                            is_digit(text[number_start]) && is_digit(text[number_start - 1]);
  const bool eof = e.unexpected("end of input");
  const bool string_token = e.lexer_error() && contains(e.problem, "invalid string");

  if (e.context == "value") {
    if (e.problem.ends_with("; expected end of input")) {
      return leading_zero ? "invalid number" : "trailing characters";
    }
    if (eof) {
      return "EOF while parsing a value";
    }
    if (string_token) {
      return string_error_text(e);
    }
    if (e.lexer_error() && e.problem.starts_with("invalid number")) {
      return e.at_end ? "EOF while parsing a value" : "invalid number";
    }
    if (e.lexer_error() && e.problem.starts_with("invalid literal") &&
        literal_was_started(text, read, e.at_end)) {
      return e.at_end ? "EOF while parsing a value" : "expected ident";
    }
    return e.unexpected("']'") && in_array ? "trailing comma" : "expected value";
  }
  if (e.context == "array") {
    if (eof) {
      return "EOF while parsing a list";
    }
    return leading_zero ? "invalid number" : "expected `,` or `]`";
  }
  if (eof) {
    return "EOF while parsing an object";
  }
  if (e.context == "object key") {
    if (e.unexpected("'}'")) {
      return "trailing comma";
    }
    return string_token ? string_error_text(e) : "key must be a string";
  }
  if (e.context == "object separator") {
    return "expected `:`";
  }
  return leading_zero ? "invalid number" : "expected `,` or `}`";
}

/// Builds the ordered tree from the parser's events, keeping every entry of an object.
class NodeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit NodeBuilder(std::string_view text) : text_(text) {}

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

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) {
    if (ex.id == NUMBER_OVERFLOW_ID) {
      return fail("number out of range");
    }
    // `position` counts the characters read, the end of input included once.
    const bool at_end = position > text_.size();
    const std::size_t read = position - (at_end ? 1 : 0);
    const bool in_array = !open_.empty() && open_.back()->kind == Kind::array;
    return fail(syntax_error_text(split_syntax_error(ex.what(), at_end), text_, read, last_token,
                                  in_array));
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

  std::string_view text_;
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
  NodeBuilder builder(text);
  if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                       /*strict=*/true, /*ignore_comments=*/false)) {
    return make_error(builder.error().empty() ? std::string("expected value") : builder.error());
  }
  return builder.take_root();
}

}  // namespace vantorelle
