#pragma once

// For benchmarks of presses: PATH holds only an `open` that is `true`, a tool that does nothing.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vantorelle::bench {

inline void use_true_tools() {
  static const bool done = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-tools-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    std::filesystem::create_symlink("/bin/true", dir / "open");
    setenv("PATH", dir.c_str(), 1);
    return true;
  }();
  (void)done;
}

}  // namespace vantorelle::bench
