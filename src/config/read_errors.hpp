#pragma once

// The message forms of the board reader's failures and the words for the value met.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorelle {

/// "invalid type: {unexpected}, expected {expected}"
std::string invalid_type_message(std::string_view unexpected, std::string_view expected);
/// "invalid value: {unexpected}, expected {expected}"
std::string invalid_value_message(std::string_view unexpected, std::string_view expected);
/// "invalid length {length}, expected {expected}"
std::string invalid_length_message(std::size_t length, std::string_view expected);
/// "missing field `{name}`"
std::string missing_field_message(std::string_view name);
/// "duplicate field `{name}`"
std::string duplicate_field_message(std::string_view name);
/// "unknown variant `{tag}`, expected {expected}"
std::string unknown_variant_message(std::string_view tag, std::string_view expected);

/// "integer `{value}`"
std::string unexpected_unsigned(std::uint64_t value);
std::string unexpected_signed(std::int64_t value);
/// "floating point `{value}`", the value always shown with a decimal point ("2.0", "300.0").
std::string unexpected_float(double value);
/// "boolean `{value}`"
std::string unexpected_bool(bool value);
/// "string \"{text}\"", the text quoted with its quotation marks, reverse solidi and control
/// characters escaped.
std::string unexpected_string(std::string_view text);

/// A floating-point number in plain decimal notation with the shortest digits that read back
/// to the same value, and at least one digit after a decimal point: 2 → "2.0", 3e2 → "300.0".
std::string float_with_decimal_point(double value);

}  // namespace vantorelle
