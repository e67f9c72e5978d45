// The board readers over any text that could stand in config.json or reach save_config: what
// either reader takes must write, in both key orders, to text that reads back to the same board.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/text.hpp"
#include "config/config_json.hpp"
#include "fuzz_check.hpp"

namespace {

using vantorelle::Config;

void check_round_trips(const Config& board) {
  for (bool pretty : {true, false}) {  // declaration order: the file and load_config
    auto again = vantorelle::config_from_json(vantorelle::config_to_json(board, pretty));
    FUZZ_CHECK(again && *again == board);
  }
  const nlohmann::json sorted = vantorelle::config_to_value(board);  // the phone's frames
  auto from_text = vantorelle::config_from_json(vantorelle::json_to_text(sorted));
  FUZZ_CHECK(from_text && *from_text == board);
  auto from_value = vantorelle::config_from_value(sorted);
  FUZZ_CHECK(from_value && *from_value == board);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // As read_config does: a file that is not UTF-8 is never parsed.
  if (!vantorelle::is_valid_utf8(text)) {
    return 0;
  }
  if (auto board = vantorelle::config_from_json(text)) {
    check_round_trips(*board);
  }
  // The road of save_config: the bridge has parsed the arguments into a JSON value first.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    if (auto board = vantorelle::config_from_value(value)) {
      check_round_trips(*board);
    }
  }
  return 0;
}
