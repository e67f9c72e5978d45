#pragma once

// Small runners around the system tools that carry out button actions: osascript, open and
// pbcopy. Each answers success or the error text the user will see.

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "actions/process.hpp"
#include "common/result.hpp"

namespace vantorelle {

/// Texts in osascript's error output that mean sending keys is not permitted.
inline constexpr std::array<std::string_view, 3> PERMISSION_MARKERS = {"1002", "not allowed",
                                                                       "-1743"};
/// The error of a missing permission; the page recognises its "PERMISSION:" prefix.
inline constexpr std::string_view PERMISSION_ERROR = "PERMISSION: キー操作の許可がありません";
/// Pause before a saved clipboard is written back.
inline constexpr std::chrono::milliseconds CLIPBOARD_RESTORE_DELAY{400};

/// Runs `osascript -e script`; a failure answers the permission error or its trimmed stderr.
Status run_osascript(std::string_view script);

/// Runs a prepared command; a failure answers its trimmed standard error.
Status run_process(const ChildCommand& command);

/// Puts `bytes` on the clipboard through pbcopy; pbcopy's exit status is not looked at.
Status copy_to_clipboard(std::string bytes);

/// Body of the detached thread that puts a saved clipboard back after a typed text.
void restore_clipboard_later(std::string saved);

}  // namespace vantorelle
