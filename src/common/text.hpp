#pragma once

// UTF-8 checks and Unicode white-space trimming shared by the core and the server.

#include <string>
#include <string_view>

namespace vantorelle {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` decoded as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// `text` without leading and trailing characters of the Unicode White_Space property
/// (ASCII blanks and line ends, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
/// U+202F, U+205F, U+3000). `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantorelle
