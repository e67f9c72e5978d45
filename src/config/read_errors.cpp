/*
 * Turns failures met while reading a board into message text, in two layers: the unexpected_
 * functions put the value met into words, and the _message functions set such words into a
 * sentence. The message functions insert their arguments as given, so quoting and escaping have to
 * happen in the first layer. Floating-point values go through float_with_decimal_point, which
 * rebuilds plain decimal notation from scientific digits.
 */
#include "config/read_errors.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantorelle {

std::string invalid_type_message(std::string_view unexpected, std::string_view expected) {
  return "invalid type: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_value_message(std::string_view unexpected, std::string_view expected) {
  return "invalid value: " + std::string(unexpected) + ", expected " + std::string(expected);
}

std::string invalid_length_message(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_message(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string duplicate_field_message(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}

std::string unknown_variant_message(std::string_view tag, std::string_view expected) {
  return "unknown variant `" + std::string(tag) + "`, expected " + std::string(expected);
}

std::string unexpected_unsigned(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string unexpected_signed(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string unexpected_float(double value) {
  return "floating point `" + float_with_decimal_point(value) + "`";
}

std::string unexpected_bool(bool value) {
  return std::string("boolean `") + (value ? "true" : "false") + "`";
}

std::string unexpected_string(std::string_view text) {
  std::string out = "string \"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", byte);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string float_with_decimal_point(double value) {
  // NaN and infinity have no digits or exponent to lay out, so they return before the conversion.
  if (std::isnan(value)) {
    return "NaN";
  }
  if (std::isinf(value)) {
    return value < 0 ? "-inf" : "inf";
  }
  // Shortest round-trip digits, then laid out without an exponent.
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double.
  // That is at most 24 characters, so the buffer suffices and the error code can be ignored.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, end - buf);
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') {
      digits += c;
    }
  }
  // atoi takes the sign and leading zero that to_chars writes: "+02" gives 2.
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  const long point = exponent + 1;  // digits left of the decimal point
  const long count = static_cast<long>(digits.size());
  if (point <= 0) {
    // 0.05 arrives as "5e-02": point is -1, so one zero goes between "0." and "5".
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    // 300 arrives as "3e+02": point is 3 and count 1, so two zeros come before ".0".
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
    out += ".0";
  } else {
    // 12.5 arrives as "1.25e+01": point 2 splits "125" into "12" and "5".
    out += digits.substr(0, point);
    out += '.';
    out += digits.substr(point);
  }
  return out;
}

}  // namespace vantorelle
