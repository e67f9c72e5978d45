#pragma once

// The phone's config frame, written in one place for both roads a board takes to a phone:
// the board sent when a phone pairs, and each saved board published to the paired phones.

#include <string>

#include "config/board.hpp"

namespace vantorelle {

/// {"config":<the board>,"type":"config"}: compact, the keys of every object in ascending
/// order.
std::string config_frame(const Config& config);

/// A saved board as the paired phones receive it: the frame, sent as it is, and the pairing
/// code the board holds, so that a phone paired with another code is not sent it.
struct ConfigUpdate {
  std::string frame;
  std::string code;
  bool operator==(const ConfigUpdate&) const = default;
};

/// The update that saving `config` publishes.
ConfigUpdate config_update(const Config& config);

}  // namespace vantorelle
