// The reader of the phone's text frames over any text: a message it takes, written the way the
// phone writes it, reads back to the same message.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "server/client_message.hpp"

namespace {

using namespace vantorelle::server;

std::string as_the_phone_writes_it(const ClientMessage& message) {
  nlohmann::json frame;
  if (const auto* hello = std::get_if<Hello>(&message)) {
    frame = {{"type", "hello"}, {"code", hello->code}};
  } else if (const auto* run = std::get_if<Run>(&message)) {
    frame = {{"type", "run"}, {"buttonId", run->button_id}};
  } else {
    frame = {{"type", "ping"}};
  }
  return frame.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto message = parse_client_message(text)) {
    // A frame's strings are UTF-8 (the WebSocket layer refuses others), and so is what it reads.
    auto again = parse_client_message(as_the_phone_writes_it(*message));
    FUZZ_CHECK(again && *again == *message);
  }
  return 0;
}
