#pragma once

// Starting applications and opening addresses the way the desktop does, through GIO: desktop
// entries from the XDG data directories and the default handlers of the user's XDG settings.

#include <string>

#include "common/result.hpp"

namespace vantorelle::tools {

/// Starts the application `name`: the path of a desktop entry or an executable, else a desktop
/// entry whose file name (with or without ".desktop") or Name matches, case ignored, else an
/// executable of that name on PATH. Fails with "Unable to find application named '{name}'".
Status launch_application(const std::string& name);

/// Opens a URL, or the file or folder at a path, with the user's default handler for it.
Status open_with_default_handler(const std::string& target);

}  // namespace vantorelle::tools
