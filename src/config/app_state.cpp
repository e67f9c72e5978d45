#include "config/app_state.hpp"

namespace vantorelle {

AppState::AppState(std::filesystem::path config_path, Config config)
    : config_path(std::move(config_path)),
      config_updates(make_broadcast<ConfigUpdate>(CONFIG_BROADCAST_CAPACITY).first),
      current_config(std::move(config)) {}

Config AppState::config_snapshot() {
  std::lock_guard lock(current_config_mutex);
  return current_config;
}

void AppState::replace_config(Config config) {
  std::lock_guard lock(current_config_mutex);
  current_config = std::move(config);
}

void AppState::publish_config(const Config& config) {
  // Without a connected phone there is no receiver; saving does not depend on one.
  (void)config_updates.send(config_update(config));
}

}  // namespace vantorelle
