#pragma once

// The setup step that the shell runs once, on the main thread, after window `main` exists and
// before any command is answered.

#include "common/result.hpp"
#include "shell/app_handle.hpp"

namespace vantorelle {

/// Loads the board, creates `AppState`, applies the settings, makes window `main` unable to
/// take focus and starts the remote server. Fails only when the configuration directory cannot
/// be resolved.
Status setup_app(const shell::AppPtr& app);

}  // namespace vantorelle
