#pragma once

// The process-wide state created by the setup step and kept for the program's life.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/broadcast.hpp"
#include "config/board.hpp"

namespace vantorelle {

/// Messages the configuration broadcast keeps per receiver.
inline constexpr std::size_t CONFIG_BROADCAST_CAPACITY = 16;
/// TCP port of the phone server: fixed; the server listens on it and `remote_info` reports it.
inline constexpr std::uint16_t REMOTE_PORT = 47321;

/// Guarded state. Lock order: `pairing_failures` before `current_config`, released in reverse.
/// Neither lock is held across file access, a child process, a send or a wait.
struct AppState {
  AppState(std::filesystem::path config_path, BroadcastSender config_updates, Config config)
      : config_path(std::move(config_path)),
        config_updates(std::move(config_updates)),
        current_config(std::move(config)) {}

  /// Full path of config.json; set at creation, never changed.
  const std::filesystem::path config_path;
  /// Publishes each saved board to the connected phones.
  BroadcastSender config_updates;

  std::mutex current_config_mutex;
  Config current_config;

  std::mutex pairing_failures_mutex;
  std::vector<std::chrono::steady_clock::time_point> pairing_failures;  // oldest first

  /// A copy of the board now in force, taken under its lock.
  Config config_snapshot();
  /// Replaces the board with `config` (copied before the lock is taken).
  void replace_config(Config config);
};

}  // namespace vantorelle
