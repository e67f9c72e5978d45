#include "server/server_message.hpp"

#include "common/json_text.hpp"
#include "common/text.hpp"
#include "config/config_frame.hpp"

namespace vantorelle::server {

// nlohmann's default object is a sorted map, so every object is written with sorted keys.
std::string json_message(const nlohmann::json& value) {
  return json_to_text(value);
}

std::shared_ptr<const std::string> ConfigFrameCache::frame(const Config& board) {
  {
    std::lock_guard lock(mutex_);
    if (frame_ && board_ == board)
      return frame_;
  }
  auto written = std::make_shared<const std::string>(config_frame(board));
  std::lock_guard lock(mutex_);
  board_ = board;
  frame_ = written;
  return written;
}

std::string result_message(std::string_view button_id, const Status& outcome) {
  nlohmann::json error = nullptr;
  // Texts from system tools may carry bytes that are not UTF-8; a text frame must be.
  if (!outcome)
    error = utf8_lossy(outcome.error());
  return json_message(
      {{"buttonId", button_id}, {"error", error}, {"ok", outcome.has_value()}, {"type", "result"}});
}

std::string error_message(std::string_view text) {
  return json_message({{"message", utf8_lossy(text)}, {"type", "error"}});
}

std::string pong_message() {
  return json_message({{"type", "pong"}});
}

}  // namespace vantorelle::server
