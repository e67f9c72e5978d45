#pragma once

// The six-digit code a phone must send to pair.

#include <string>

namespace vantorelle {

/// Decimal digits of a pairing code.
inline constexpr int PAIRING_CODE_DIGITS = 6;

/// A fresh code: uniform over 000000 to 999999 from the system's cryptographically strong
/// generator, zero-padded to six digits.
std::string generate_pairing_code();

/// `number` (below 1,000,000) written with leading zeros to six digits.
std::string format_pairing_code(unsigned number);

}  // namespace vantorelle
