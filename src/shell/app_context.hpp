#pragma once

// The fixed description of a program that the shell needs before it starts: identity, its window,
// the window's icon, the embedded front end and the page's permission set.

#include <cstdint>
#include <span>
#include <string>

#include "shell/embedded_files.hpp"
#include "shell/permission_set.hpp"

namespace vantorelle::shell {

/// Semantic version of the package.
struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

struct AppIdentity {
  std::string product_name;
  std::string version;
  SemanticVersion package_version;
  std::string identifier;
  std::string description;
  std::string authors;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

/// How the shell creates a window; settings not listed keep the toolkit's defaults.
struct WindowDefinition {
  std::string label;
  std::string page;  // relative to the embedded front end
  std::string title;
  LogicalSize size;
  LogicalSize min_size;
  bool resizable = true;
  bool always_on_top = false;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  /// Whether the shell takes drags over the web view for itself.
  bool shell_drag_drop = false;
};

/// Side of the square default window icon, in pixels.
inline constexpr int WINDOW_ICON_SIDE = 32;

struct AppContext {
  AppIdentity identity;
  WindowDefinition main_window;
  /// WINDOW_ICON_SIDE² pixels of 8-bit RGBA, rows top to bottom.
  std::span<const std::uint8_t> window_icon;
  EmbeddedFiles files;
  PermissionSet permissions;
};

}  // namespace vantorelle::shell
