#pragma once

// Where the platform keeps an application's per-user configuration.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vantorelle::shell {

/// How a platform lays out per-user configuration directories.
enum class ConfigDirLayout {
  mac_os,  // <home>/Library/Application Support/<identifier>
  xdg,     // $XDG_CONFIG_HOME/<identifier> when absolute, else <home>/.config/<identifier>
};

/// The layout of the platform this program was built for.
ConfigDirLayout native_config_dir_layout();

/// The user's home directory: $HOME when set and non-empty, else the password database's entry.
std::optional<std::filesystem::path> home_directory();

/// The configuration directory of `identifier` from the given home directory and
/// $XDG_CONFIG_HOME (either may be absent). Fails when the home directory is needed but unknown.
Result<std::filesystem::path> app_config_dir_from(ConfigDirLayout layout,
                                                  std::string_view identifier,
                                                  const std::optional<std::filesystem::path>& home,
                                                  const char* xdg_config_home);

/// The per-user configuration directory of `identifier` on this platform.
Result<std::filesystem::path> app_config_dir_for(std::string_view identifier);

}  // namespace vantorelle::shell
