#pragma once

// A button press: finds the button in the current board and runs its action with the system's
// tools, hiding the application around sent keys when its window had focus.

#include <chrono>
#include <string_view>

#include "common/result.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle {

/// Pause after hiding the application, before the keys are sent.
inline constexpr std::chrono::milliseconds HIDE_SETTLE_DELAY{120};
/// Pause after a key-sending action, before the application is shown again.
inline constexpr std::chrono::milliseconds RESHOW_DELAY{360};

/// Runs the action of the first button with `button_id` (pages in order, then buttons in
/// order). Blocks until the action is over; answers success or the text for the user.
Status run_button(const shell::AppPtr& app, std::string_view button_id);

}  // namespace vantorelle
