#pragma once

// The process's limit of open descriptors.

#include <cstddef>

namespace vantorelle {

/// Raises the soft limit of open descriptors as far as the hard limit allows, so that the
/// program can serve many phones.
void raise_open_files_limit();

/// The soft limit of open descriptors in force.
std::size_t open_files_limit();

}  // namespace vantorelle
