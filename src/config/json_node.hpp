#pragma once

// A JSON value parsed from text that keeps object entries in the order written, duplicates
// included, so that the board reader can refuse a record key given twice.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vantorelle {

struct JsonEntry;

/// One parsed JSON value.
struct JsonNode {
  enum class Kind {
    null,
    boolean,
    unsigned_integer,
    negative_integer,
    floating,
    string,
    array,
    object
  };

  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // Kind::unsigned_integer
  std::int64_t negative_value = 0;   // Kind::negative_integer, always below 0
  double float_value = 0;            // Kind::floating: written with a fraction, an exponent,
                                     // or too large for a 64-bit integer
  std::string text;                  // Kind::string, decoded
  std::vector<JsonNode> elements;    // Kind::array
  std::vector<JsonEntry> entries;    // Kind::object, in the order written
};

struct JsonEntry {
  std::string key;
  JsonNode value;
};

/// Deepest nesting of arrays and objects that `parse_json_text` accepts.
inline constexpr int JSON_NESTING_LIMIT = 128;

/// Parses `text` as one JSON value with nothing but JSON white space (blank, tab, line feed,
/// carriage return) around it.
Result<JsonNode> parse_json_text(std::string_view text);

}  // namespace vantorelle
