/*
 * Copies the board out or moves a new one in, each under `current_config_mutex`.
 */
#include "config/app_state.hpp"

namespace vantorelle {

Config AppState::config_snapshot() {
  std::lock_guard lock(current_config_mutex);
  return current_config;
}

void AppState::replace_config(Config config) {
  std::lock_guard lock(current_config_mutex);
  current_config = std::move(config);
}

}  // namespace vantorelle
