/*
 * Finds a built-in front-end file by its exact request path and unpacks it into a new buffer.
 */
#include "shell/embedded_files.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace vantorelle::shell {

const EmbeddedFile* find_embedded_file(EmbeddedFiles files, std::string_view path) {
  auto it = std::find_if(files.begin(), files.end(),
                         [&](const EmbeddedFile& file) { return file.path == path; });
  return it == files.end() ? nullptr : &*it;
}

Result<std::vector<std::uint8_t>> decompress_embedded_file(const EmbeddedFile& file) {
  std::vector<std::uint8_t> bytes(file.original_size);
  std::size_t size = bytes.size();
  // `size` goes in as the buffer's capacity and comes back as the number of bytes written, so
  // output shorter than original_size is refused just like a failed decode.
  auto result =
      BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size, bytes.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.original_size) {
    return make_error("embedded file " + std::string(file.path) + " is damaged");
  }
  return bytes;
}

}  // namespace vantorelle::shell
