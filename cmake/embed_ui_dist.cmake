# cmake -DDIST=<ui/dist> -DOUTPUT=<file.cpp> -DBROTLI=<brotli> -P embed_ui_dist.cmake
# Compresses every file of the page's build with Brotli and writes the table of request paths.
include("${CMAKE_CURRENT_LIST_DIR}/embed_bytes.cmake")

if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "The page is not built: ${DIST}/index.html is missing. "
                      "Build it first with `cd ui && npm ci && npm run build` (scripts/build.sh does).")
endif()

function(content_type out path)
  string(REGEX MATCH "\\.[^./]+$" ext "${path}")
  string(TOLOWER "${ext}" ext)
  set(types
    ".html" "text/html; charset=utf-8" ".js" "text/javascript; charset=utf-8"
    ".mjs" "text/javascript; charset=utf-8" ".css" "text/css; charset=utf-8"
    ".json" "application/json" ".svg" "image/svg+xml" ".png" "image/png"
    ".ico" "image/x-icon" ".woff2" "font/woff2" ".txt" "text/plain; charset=utf-8")
  set(type "application/octet-stream")
  list(FIND types "${ext}" i)
  if(i GREATER_EQUAL 0)
    math(EXPR i "${i} + 1")
    list(GET types ${i} type)
  endif()
  set(${out} "${type}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(arrays "")
set(rows "")
set(n 0)
set(scratch "${OUTPUT}.br")
foreach(rel IN LISTS files)
  execute_process(COMMAND "${BROTLI}" --quality=11 --stdout "${DIST}/${rel}"
                  OUTPUT_FILE "${scratch}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "brotli could not compress ${DIST}/${rel}")
  endif()
  file(SIZE "${DIST}/${rel}" size)
  hex_array(bytes "${scratch}")
  content_type(type "${rel}")
  string(APPEND arrays "const std::uint8_t kFile${n}[] = {\n${bytes}\n};\n")
  string(APPEND rows "    {\"/${rel}\", \"${type}\", ${size}, kFile${n}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(REMOVE "${scratch}")

write_if_changed("${OUTPUT}" "// Generated from the page's build by the build; do not edit.
#include \"embedded_ui/embedded_ui.hpp\"

namespace vantorelle {
namespace {
${arrays}
const shell::EmbeddedFile kFiles[] = {
${rows}};
}  // namespace

shell::EmbeddedFiles embedded_ui_files() { return kFiles; }

}  // namespace vantorelle
")
