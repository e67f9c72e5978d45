#pragma once

// Whether a phone that just said hello may use the board. Wrong codes are counted for the whole
// program, so guessing from several phones is limited just the same.

#include <chrono>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/app_state.hpp"

namespace vantorelle::server {

/// A wrong code counts against the limit for this long.
inline constexpr std::chrono::seconds PAIRING_FAILURE_WINDOW{60};
/// With this many wrong codes in the window every hello is refused.
inline constexpr std::size_t MAX_PAIRING_FAILURES = 5;

/// The refusal of a code that is not the board's pairing code.
inline constexpr std::string_view WRONG_CODE = "ペアリングコードが違います";

/// Accepts `code` (as received; white space at both ends is ignored), answering the board's
/// pairing code it matched, or answers the refusal text. Records a wrong code at `now`. Takes
/// `pairing_failures`, then `current_config`.
Result<std::string> check_pairing(AppState& state, std::string_view code,
                                  std::chrono::steady_clock::time_point now);
/// The same, at the current instant of the monotonic clock.
Result<std::string> check_pairing(AppState& state, std::string_view code);

}  // namespace vantorelle::server
