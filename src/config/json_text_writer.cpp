/*
 * Builds JSON text by appending to one string, with no tree in between. Keys and values first pass
 * through begin_member or before_value, which choose comma and line break from the innermost
 * level; after_key_ tells a value that its key has already done so. Calls must follow JSON's own
 * order: a key before each value in an object, none in an array, and one end call for each begin.
 */
#include "config/json_text_writer.hpp"

#include "common/text.hpp"

namespace vantorelle {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  for (char c : text) {
    // Unsigned, because bytes of multi-byte UTF-8 characters can be negative as char and would
    // then pass the test for below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, utf8_lossy(text));
  }
  out += '"';
}

void JsonTextWriter::new_line() {
  // The indent follows the current depth, and close pops its level first: members at depth 2 get
  // four blanks, their closing bracket two.
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void JsonTextWriter::begin_member() {
  // A top-level value has no level, so it gets neither comma nor line break.
  if (levels_.empty()) {
    return;
  }
  Level& level = levels_.back();
  if (!level.empty) {
    out_ += ',';
  }
  level.empty = false;
  if (pretty_) {
    new_line();
  }
}

void JsonTextWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  begin_member();
}

void JsonTextWriter::close(char bracket) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (pretty_ && !empty) {
    new_line();
  }
  out_ += bracket;
}

void JsonTextWriter::begin_object() {
  before_value();
  out_ += '{';
  levels_.push_back(Level{true});
}

void JsonTextWriter::end_object() {
  close('}');
}

void JsonTextWriter::begin_array() {
  before_value();
  out_ += '[';
  // The false is the object flag; empty keeps its default of true, so the first element gets no
  // comma.
  levels_.push_back(Level{false});
}

void JsonTextWriter::end_array() {
  close(']');
}

void JsonTextWriter::key(std::string_view name) {
  begin_member();
  append_json_string(out_, name);
  out_ += pretty_ ? ": " : ":";
  after_key_ = true;
}

void JsonTextWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonTextWriter::unsigned_number(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonTextWriter::signed_number(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void JsonTextWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonTextWriter::null() {
  before_value();
  out_ += "null";
}

void JsonTextWriter::raw_value(std::string_view json) {
  // Line breaks inside the given text are not re-indented in pretty mode.
  before_value();
  out_ += json;
}

}  // namespace vantorelle
