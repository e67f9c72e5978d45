#pragma once

// This program's application context: its identity, window `main` and the page's permissions.

#include <cstdint>
#include <span>

#include "shell/app_context.hpp"
#include "shell/embedded_files.hpp"

namespace vantorelle {

/// Inner size of window `main` when it is created.
inline constexpr shell::LogicalSize WINDOW_DEFAULT_SIZE{560.0, 380.0};
/// The smallest inner size the user can give window `main`; it has no maximum.
inline constexpr shell::LogicalSize WINDOW_MIN_SIZE{360.0, 260.0};

/// The context of this program, around the embedded front-end files.
shell::AppContext make_app_context(shell::EmbeddedFiles files);

/// The default window icon's pixels (generated at build time from icons/).
std::span<const std::uint8_t> default_window_icon();

}  // namespace vantorelle
