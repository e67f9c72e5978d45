#pragma once

// The board the program starts with when it has none.

#include <optional>
#include <string>

#include "config/board.hpp"

namespace vantorelle {

/// A button in row 0 with the given values.
Button make_button(std::string id, std::uint32_t col, std::string label, std::string icon,
                   std::string color, std::optional<Action> action);

/// One page with three sample buttons and default settings; draws a fresh pairing code.
Config default_config();

}  // namespace vantorelle
