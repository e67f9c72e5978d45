#pragma once

// config.json: taking over the predecessor's file, reading with recovery from a damaged one,
// and writing by replacement.

#include <filesystem>

#include "common/result.hpp"
#include "config/board.hpp"

namespace vantorelle {

/// File name of the board inside the configuration directory.
inline constexpr const char* CONFIG_FILE_NAME = "config.json";
/// The predecessor product's identifier; its configuration directory is a sibling of ours.
inline constexpr const char* PREDECESSOR_IDENTIFIER = "app.tamselswitch.desktop";

/// The predecessor's config.json, in the sibling of the configuration directory named after
/// the predecessor's identifier.
std::filesystem::path predecessor_config_path(const std::filesystem::path& config_dir);

/// When `config_path` is missing and the predecessor's file exists, copies that file's content
/// and permission bits to `config_path`. Failures go to standard error as one line.
void copy_predecessor_config(const std::filesystem::path& config_dir,
                             const std::filesystem::path& config_path);

/// The board in `config_path`; the default board when the file cannot be read, is not UTF-8 or
/// cannot be parsed. An unparsable file is moved to config.json.broken first. Never fails.
Config read_config(const std::filesystem::path& config_path);

/// Writes `config` to config.json.tmp beside `config_path` (owner-only permissions), flushes it
/// to the disk, renames it over `config_path` and flushes the directory. Answers the system's
/// error text on failure; the old file then stays.
Status write_config(const std::filesystem::path& config_path, const Config& config);

/// The board and where it lives, as the setup step loads them.
struct LoadedBoard {
  std::filesystem::path config_path;
  Config config;
};

/// The setup step's file work, in order: take over the predecessor's file, note whether
/// config.json is missing, read it, and write the board when it was missing.
LoadedBoard load_board_at_start(const std::filesystem::path& config_dir);

}  // namespace vantorelle
