/*
 * Uses the replacing error handler because the default one throws on ill-formed UTF-8.
 */
#include "common/json_text.hpp"

namespace vantorelle {

std::string json_to_text(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vantorelle
