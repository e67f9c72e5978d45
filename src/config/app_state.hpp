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
#include "config/config_frame.hpp"

namespace vantorelle {

/// Messages the configuration broadcast keeps per receiver.
inline constexpr std::size_t CONFIG_BROADCAST_CAPACITY = 16;
/// TCP port of the phone server: fixed; the server listens on it and `remote_info` reports it.
inline constexpr std::uint16_t REMOTE_PORT = 47321;

/// Guarded state. Lock order: `pairing_failures` before `current_config`, released in reverse.
/// Neither lock is held across file access, a child process, a send or a wait.
struct AppState {
  /// The state of the board `config` read from `config_path`, with a configuration broadcast
  /// of CONFIG_BROADCAST_CAPACITY that no phone listens to yet.
  AppState(std::filesystem::path config_path, Config config);

  /// Full path of config.json; set at creation, never changed.
  const std::filesystem::path config_path;
  /// Publishes each saved board to the connected phones.
  BroadcastSender<ConfigUpdate> config_updates;

  std::mutex current_config_mutex;
  Config current_config;

  std::mutex pairing_failures_mutex;
  std::vector<std::chrono::steady_clock::time_point> pairing_failures;  // oldest first

  /// A copy of the board now in force, taken under its lock.
  Config config_snapshot();
  /// Replaces the board with `config` (copied before the lock is taken).
  void replace_config(Config config);
  /// Publishes the saved board `config` to the connected phones; without one, nothing is kept.
  void publish_config(const Config& config);
};

}  // namespace vantorelle
