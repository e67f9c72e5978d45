#pragma once

// Window `main`'s behaviour: the settings applied to it and to the global hotkey, and the
// hotkey's show/hide handler. Runs on the main thread.

#include <functional>
#include <memory>
#include <string_view>

#include "config/board.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle {

/// Applies always-on-top and (re)registers the global show/hide hotkey. Failures are ignored or
/// reported on standard error; nothing is answered.
void apply_settings(const shell::AppPtr& app, const Config& config);

/// The hotkey's handler: a press hides window `main` when it is visible, else shows it without
/// focus; a release does nothing.
void toggle_main_window(const shell::AppPtr& app, std::string_view accelerator,
                        shell::HotkeyState state);

}  // namespace vantorelle
