#pragma once

// The frames this side sends to a phone: compact JSON, the keys of every object in ascending
// order, so `type` always comes last.

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/board.hpp"

namespace vantorelle::server {

/// The compact text of `value`, keys sorted at every level.
std::string json_message(const nlohmann::json& value);

/// The config frame of the board phones last paired with, so that phones pairing with the same
/// board share one text instead of each writing its own. Safe to use from any thread.
class ConfigFrameCache {
 public:
  /// `config_frame(board)`, written only when the board differs from the last one asked for.
  std::shared_ptr<const std::string> frame(const Config& board);

 private:
  std::mutex mutex_;
  Config board_;
  std::shared_ptr<const std::string> frame_;
};
/// {"buttonId":..,"error":null,"ok":true,"type":"result"} or the failure with its error text.
std::string result_message(std::string_view button_id, const Status& outcome);
/// {"message":..,"type":"error"}
std::string error_message(std::string_view text);
/// {"type":"pong"}
std::string pong_message();

}  // namespace vantorelle::server
