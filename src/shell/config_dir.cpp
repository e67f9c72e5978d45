/*
 * Works out the per-user configuration directory. app_config_dir_for gathers the platform layout,
 * the home directory and XDG_CONFIG_HOME from the process, and app_config_dir_from joins them
 * without reading the environment itself. The path is only composed: nothing here creates it or
 * checks that it exists.
 */
#include "shell/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vantorelle::shell {

ConfigDirLayout native_config_dir_layout() {
#ifdef __APPLE__
  return ConfigDirLayout::mac_os;
#else
  return ConfigDirLayout::xdg;
#endif
}

std::optional<std::filesystem::path> home_directory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home);
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when there is no fixed limit, hence the fallback size. The strings of `entry`
  // point into this buffer, so it must outlive their use below.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also yields 0, but with `found` null, so both are tested.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

Result<std::filesystem::path> app_config_dir_from(ConfigDirLayout layout,
                                                  std::string_view identifier,
                                                  const std::optional<std::filesystem::path>& home,
                                                  const char* xdg_config_home) {
  if (layout == ConfigDirLayout::xdg && xdg_config_home != nullptr) {
    std::filesystem::path base(xdg_config_home);
    // A relative or empty value is invalid by the XDG rules and is ignored.
    if (base.is_absolute()) {
      return base / identifier;
    }
  }
  // Tested only here because an absolute XDG_CONFIG_HOME needs no home directory.
  if (!home) {
    return make_error("ホームディレクトリが分かりません");
  }
  if (layout == ConfigDirLayout::mac_os) {
    return *home / "Library" / "Application Support" / identifier;
  }
  return *home / ".config" / identifier;
}

Result<std::filesystem::path> app_config_dir_for(std::string_view identifier) {
  return app_config_dir_from(native_config_dir_layout(), identifier, home_directory(),
                             std::getenv("XDG_CONFIG_HOME"));
}

}  // namespace vantorelle::shell
