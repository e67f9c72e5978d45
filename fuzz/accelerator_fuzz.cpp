// The accelerator parser over any text in settings.toggleHotkey: what it takes names one key it
// knows, and the same hotkey written out again parses to the same hotkey.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "shell/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantorelle::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto accelerator = parse_accelerator(text);
  if (!accelerator) {
    FUZZ_CHECK(!accelerator.error().empty());
    return 0;
  }
  FUZZ_CHECK(is_accelerator_key_code(accelerator->code));
  std::string written;
  for (auto [held, token] :
       {std::pair{accelerator->control, "Control"}, std::pair{accelerator->alt, "Alt"},
        std::pair{accelerator->shift, "Shift"}, std::pair{accelerator->super, "Super"}}) {
    if (held) {
      written += std::string(token) + "+";
    }
  }
  written += accelerator->code;
  auto again = parse_accelerator(written);
  FUZZ_CHECK(again && *again == *accelerator);
  return 0;
}
