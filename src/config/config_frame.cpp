#include "config/config_frame.hpp"

#include <nlohmann/json.hpp>

#include "common/json_text.hpp"
#include "config/config_json.hpp"

namespace vantorelle {

std::string config_frame(const Config& config) {
  // nlohmann's default object is a sorted map: every object is written with sorted keys.
  return json_to_text(nlohmann::json{{"config", config_to_value(config)}, {"type", "config"}});
}

ConfigUpdate config_update(const Config& config) {
  return {config_frame(config), config.settings.remote.code};
}

}  // namespace vantorelle
