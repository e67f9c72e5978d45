#pragma once

// The page's build (ui/dist), compressed and built into the program.

#include "shell/embedded_files.hpp"

namespace vantorelle {

/// The table of the page's files: index.html, its script and its style sheet.
shell::EmbeddedFiles embedded_ui_files();

}  // namespace vantorelle
