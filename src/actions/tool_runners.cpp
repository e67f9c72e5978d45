/*
 * Runs command-line tools through run_child and reduces each result to a Status. A child that
 * could not be run passes on its error text; osascript and run_process also turn an unsuccessful
 * exit into an error made from the child's error output.
 */
#include "actions/tool_runners.hpp"

#include <thread>
#include <utility>

#include "common/text.hpp"

namespace vantorelle {
namespace {

// The child's error output as the user will read it: decoded leniently, blanks trimmed.
std::string error_output(const ChildResult& result) {
  return std::string(trim_white_space(utf8_lossy(result.err)));
}

}  // namespace

Status run_osascript(std::string_view script) {
  auto result = run_child({.program = "osascript", .args = {"-e", std::string(script)}});
  if (!result)
    return make_error(result.error());
  if (result->success())
    return {};
  const std::string text = utf8_lossy(result->err);
  for (auto marker : PERMISSION_MARKERS) {
    if (text.find(marker) != std::string::npos)
      return make_error(std::string(PERMISSION_ERROR));
  }
  return make_error(std::string(trim_white_space(text)));
}

Status run_process(const ChildCommand& command) {
  auto result = run_child(command);
  if (!result)
    return make_error(result.error());
  if (result->success())
    return {};
  return make_error(error_output(*result));
}

Status copy_to_clipboard(std::string bytes) {
  auto result =
      run_child({.program = "pbcopy", .input = std::move(bytes), .output = ChildOutput::inherit});
  if (!result)
    return make_error(result.error());
  // Any exit status counts as success here; the inherited output leaves result->err empty, so
  // there is no text to report.
  return {};
}

// Runs on a detached thread, so it owns its bytes and has no caller to take a Status.
void restore_clipboard_later(std::string saved) {
  std::this_thread::sleep_for(CLIPBOARD_RESTORE_DELAY);
  (void)copy_to_clipboard(std::move(saved));
}

}  // namespace vantorelle
