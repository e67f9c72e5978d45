#pragma once

// Asks the CLIPBOARD selection's owner for its text, as any pasting client does.

#include "x11.hpp"

#include <chrono>
#include <string>

#include "common/result.hpp"

namespace vantorelle::tools {

/// How long an owner may take to answer one step of a request.
inline constexpr std::chrono::milliseconds OWNER_ANSWER_LIMIT{2000};

/// The clipboard's text as UTF-8: empty when nobody owns the clipboard or it holds no text.
/// Fails when the owner does not answer in time.
Result<std::string> read_clipboard_text(Display* display);

}  // namespace vantorelle::tools
