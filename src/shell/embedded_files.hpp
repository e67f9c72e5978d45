#pragma once

// The front-end files built into the program: each stored Brotli-compressed with its original
// size, and decompressed when the page asks for it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace vantorelle::shell {

/// One embedded file, as the build's generated table holds it.
struct EmbeddedFile {
  std::string_view path;  // the request path, e.g. "/index.html"
  std::string_view content_type;
  std::size_t original_size;
  std::span<const std::uint8_t> compressed;
};

/// The table of embedded files.
using EmbeddedFiles = std::span<const EmbeddedFile>;

/// The file for a request path, or null.
const EmbeddedFile* find_embedded_file(EmbeddedFiles files, std::string_view path);

/// The file's original bytes.
Result<std::vector<std::uint8_t>> decompress_embedded_file(const EmbeddedFile& file);

}  // namespace vantorelle::shell
