#pragma once

// The built-in operations that the page of window `main` may call.

#include "shell/permission_set.hpp"

namespace vantorelle {

/// The set of window `main`: the default sets of the nine core families, the window's size
/// setter and drag start, and the open and message dialogs.
shell::PermissionSet main_window_permissions();

}  // namespace vantorelle
