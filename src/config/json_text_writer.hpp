#pragma once

// Writes JSON text member by member, compact or pretty (two blanks per level, ": " after a
// key, "[]" for an empty list, no newline at the end), escaping only what JSON requires.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorelle {

/// Appends `text` as a JSON string: UTF-8 as is; \" \\ \b \t \n \f \r; other characters below
/// U+0020 as \u00xx in lower-case hex; nothing else escaped. Ill-formed UTF-8 becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text);

/// A streaming JSON text writer; the caller keeps the nesting balanced.
class JsonTextWriter {
 public:
  explicit JsonTextWriter(bool pretty) : pretty_(pretty) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  /// The key of the next member of the current object.
  void key(std::string_view name);
  void string(std::string_view text);
  void unsigned_number(std::uint64_t value);
  void signed_number(std::int64_t value);
  void boolean(bool value);
  void null();
  /// A value already in JSON form, written as given.
  void raw_value(std::string_view json);

  /// The text written so far.
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool object;
    bool empty = true;
  };

  void begin_member();
  void before_value();
  void close(char bracket);
  void new_line();

  bool pretty_;
  bool after_key_ = false;
  std::vector<Level> levels_;
  std::string out_;
};

}  // namespace vantorelle
