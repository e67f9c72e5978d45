# Included with INPUT (icons/32x32.rgba) and OUTPUT (the .cpp to write) set.
include("${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake")

file(SIZE "${INPUT}" size)
if(NOT size EQUAL 4096)
  message(FATAL_ERROR "${INPUT} must hold 32 x 32 RGBA pixels (4096 bytes), not ${size}")
endif()
hex_array(bytes "${INPUT}")
write_if_changed("${OUTPUT}" "// Generated from icons/32x32.rgba by the build; do not edit.
#include \"app/app_context.hpp\"

namespace vantorelle {
namespace {
const std::uint8_t kIcon[] = {
${bytes}
};
}  // namespace

std::span<const std::uint8_t> default_window_icon() { return kIcon; }

}  // namespace vantorelle
")
