#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "common/text.hpp"
#include "config/json_node.hpp"

namespace vantorelle {
namespace {

bool is_json_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<JsonNode> parse_document() {
    JsonNode root;
    skip_white_space();
    if (Status s = parse_value(root, 0); !s) {
      return make_error(s.error());
    }
    skip_white_space();
    if (pos_ != text_.size()) {
      return make_error("trailing characters");
    }
    return root;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_white_space() {
    while (!at_end() && is_json_white_space(peek())) {
      ++pos_;
    }
  }

  Status parse_value(JsonNode& node, int depth) {
    if (at_end()) {
      return make_error("EOF while parsing a value");
    }
    switch (peek()) {
      case 'n':
        node.kind = JsonNode::Kind::null;
        return parse_literal("null");
      case 't':
        node.kind = JsonNode::Kind::boolean;
        node.boolean = true;
        return parse_literal("true");
      case 'f':
        node.kind = JsonNode::Kind::boolean;
        node.boolean = false;
        return parse_literal("false");
      case '"':
        node.kind = JsonNode::Kind::string;
        return parse_string(node.text);
      case '[':
        return parse_array(node, depth + 1);
      case '{':
        return parse_object(node, depth + 1);
      default:
        if (peek() == '-' || is_digit(peek())) {
          return parse_number(node);
        }
        return make_error("expected value");
    }
  }

  Status parse_literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) {
        return make_error("EOF while parsing a value");
      }
      if (peek() != c) {
        return make_error("expected ident");
      }
      ++pos_;
    }
    return {};
  }

  Status parse_array(JsonNode& node, int depth) {
    if (depth > JSON_NESTING_LIMIT) {
      return make_error("recursion limit exceeded");
    }
    node.kind = JsonNode::Kind::array;
    ++pos_;  // [
    skip_white_space();
    if (!at_end() && peek() == ']') {
      ++pos_;
      return {};
    }
    for (;;) {
      skip_white_space();
      if (!at_end() && peek() == ']') {
        return make_error("trailing comma");
      }
      node.elements.emplace_back();
      if (Status s = parse_value(node.elements.back(), depth); !s) {
        return s;
      }
      skip_white_space();
      if (at_end()) {
        return make_error("EOF while parsing a list");
      }
      if (peek() == ']') {
        ++pos_;
        return {};
      }
      if (peek() != ',') {
        return make_error("expected `,` or `]`");
      }
      ++pos_;
    }
  }

  Status parse_object(JsonNode& node, int depth) {
    if (depth > JSON_NESTING_LIMIT) {
      return make_error("recursion limit exceeded");
    }
    node.kind = JsonNode::Kind::object;
    ++pos_;  // {
    skip_white_space();
    if (!at_end() && peek() == '}') {
      ++pos_;
      return {};
    }
    for (;;) {
      skip_white_space();
      if (at_end()) {
        return make_error("EOF while parsing an object");
      }
      if (peek() == '}') {
        return make_error("trailing comma");
      }
      if (peek() != '"') {
        return make_error("key must be a string");
      }
      JsonEntry& entry = node.entries.emplace_back();
      if (Status s = parse_string(entry.key); !s) {
        return s;
      }
      skip_white_space();
      if (at_end()) {
        return make_error("EOF while parsing an object");
      }
      if (peek() != ':') {
        return make_error("expected `:`");
      }
      ++pos_;
      skip_white_space();
      if (Status s = parse_value(entry.value, depth); !s) {
        return s;
      }
      skip_white_space();
      if (at_end()) {
        return make_error("EOF while parsing an object");
      }
      if (peek() == '}') {
        ++pos_;
        return {};
      }
      if (peek() != ',') {
        return make_error("expected `,` or `}`");
      }
      ++pos_;
    }
  }

  std::optional<std::uint32_t> read_hex4() {
    if (text_.size() - pos_ < 4) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_ + i];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value |= c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    pos_ += 4;
    return value;
  }

  Status parse_string(std::string& out) {
    ++pos_;  // opening quotation mark
    for (;;) {
      if (at_end()) {
        return make_error("EOF while parsing a string");
      }
      char c = text_[pos_++];
      if (c == '"') {
        return {};
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return make_error("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_end()) {
        return make_error("EOF while parsing a string");
      }
      switch (text_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<std::uint32_t> unit = read_hex4();
          if (!unit) {
            return make_error("invalid escape");
          }
          std::uint32_t cp = *unit;
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return make_error("lone trailing surrogate in hex escape");
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") {
              return make_error("lone leading surrogate in hex escape");
            }
            pos_ += 2;
            std::optional<std::uint32_t> low = read_hex4();
            if (!low) {
              return make_error("invalid escape");
            }
            if (*low < 0xDC00 || *low > 0xDFFF) {
              return make_error("lone leading surrogate in hex escape");
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          append_utf8(out, cp);
          break;
        }
        default:
          return make_error("invalid escape");
      }
    }
  }

  Status parse_number(JsonNode& node) {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) {
      ++pos_;
    }
    if (at_end()) {
      return make_error("EOF while parsing a value");
    }
    if (!is_digit(peek())) {
      return make_error("invalid number");
    }
    const std::size_t int_start = pos_;
    if (peek() == '0') {
      ++pos_;
      if (!at_end() && is_digit(peek())) {
        return make_error("invalid number");
      }
    } else {
      while (!at_end() && is_digit(peek())) {
        ++pos_;
      }
    }
    const std::size_t int_end = pos_;
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (at_end() || !is_digit(peek())) {
        return make_error(at_end() ? "EOF while parsing a value" : "invalid number");
      }
      while (!at_end() && is_digit(peek())) {
        ++pos_;
      }
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) {
        ++pos_;
      }
      if (at_end() || !is_digit(peek())) {
        return make_error(at_end() ? "EOF while parsing a value" : "invalid number");
      }
      while (!at_end() && is_digit(peek())) {
        ++pos_;
      }
    }
    const std::string_view lexeme = text_.substr(start, pos_ - start);
    if (!is_float) {
      std::uint64_t magnitude = 0;
      const std::string_view digits = text_.substr(int_start, int_end - int_start);
      auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      (void)ptr;
      if (ec == std::errc()) {
        // "-0" is the integer zero, as a parsed value holds it too.
        if (!negative || magnitude == 0) {
          node.kind = JsonNode::Kind::unsigned_integer;
          node.unsigned_value = magnitude;
          return {};
        }
        if (magnitude <= std::uint64_t{1} << 63) {
          node.kind = JsonNode::Kind::negative_integer;
          node.negative_value = static_cast<std::int64_t>(0 - magnitude);
          return {};
        }
      }
      // Too large for a 64-bit integer: read as a floating-point number.
    }
    return parse_float(node, lexeme, negative);
  }

  static Status parse_float(JsonNode& node, std::string_view lexeme, bool negative) {
    double value = 0;
    auto [ptr, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
      if (!underflows(lexeme)) {
        return make_error("number out of range");
      }
      value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
      return make_error("invalid number");
    }
    node.kind = JsonNode::Kind::floating;
    node.float_value = value;
    return {};
  }

  // Whether an out-of-range number is too small rather than too large: its first significant
  // digit stands right of the decimal point once the exponent is applied.
  static bool underflows(std::string_view lexeme) {
    long long exponent = 0;
    std::size_t e = lexeme.find_first_of("eE");
    std::string_view mantissa = lexeme.substr(0, e);
    if (e != std::string_view::npos) {
      std::string_view exp_text = lexeme.substr(e + 1);
      bool exp_negative = !exp_text.empty() && exp_text[0] == '-';
      if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) {
        exp_text.remove_prefix(1);
      }
      for (char c : exp_text) {
        exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
      }
      if (exp_negative) {
        exponent = -exponent;
      }
    }
    std::size_t dot = mantissa.find('.');
    long long int_digits = 0;
    long long leading_fraction_zeros = 0;
    bool seen_significant = false;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
      char c = mantissa[i];
      if (!is_digit(c)) {
        continue;
      }
      bool in_fraction = dot != std::string_view::npos && i > dot;
      if (c != '0') {
        seen_significant = true;
      }
      if (!in_fraction && seen_significant) {
        ++int_digits;
      } else if (in_fraction && !seen_significant) {
        ++leading_fraction_zeros;
      }
    }
    long long magnitude = int_digits > 0 ? int_digits : -leading_fraction_zeros;
    return magnitude + exponent <= 0;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<JsonNode> parse_json_text(std::string_view text) {
  if (!is_valid_utf8(text)) {
    return make_error("invalid unicode code point");
  }
  return Parser(text).parse_document();
}

}  // namespace vantorelle
