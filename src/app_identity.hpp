#pragma once

// The application's fixed identity, shared by the shell and the configuration file.

namespace vantorelle {

/// The application's identifier; names its per-user configuration directory.
inline constexpr const char* APP_IDENTIFIER = "app.vantorelle.desktop";
/// The predecessor product's identifier; its configuration directory is a sibling of ours.
inline constexpr const char* PREDECESSOR_IDENTIFIER = "app.tamselswitch.desktop";

}  // namespace vantorelle
