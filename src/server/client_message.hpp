#pragma once

// The messages a phone sends: one JSON object per text frame, its kind named by `type`.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantorelle::server {

/// Pairing with the code as the user typed it.
struct Hello {
  std::string code;
  bool operator==(const Hello&) const = default;
};
/// Press the button with this identifier.
struct Run {
  std::string button_id;
  bool operator==(const Run&) const = default;
};
/// Keep-alive.
struct Ping {
  bool operator==(const Ping&) const = default;
};

using ClientMessage = std::variant<Hello, Run, Ping>;

/// The message in `text`, or none when the text is unparsable: not exactly one JSON object, an
/// unknown `type`, the kind's field missing or not a string, or `type` or that field twice.
/// Other keys are ignored whatever they hold.
std::optional<ClientMessage> parse_client_message(std::string_view text);

}  // namespace vantorelle::server
