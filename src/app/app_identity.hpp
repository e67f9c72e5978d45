#pragma once

// The program's own identity: its name, identifier and the label of its one window. The
// version is generated from the build's (app/app_version.hpp).

namespace vantorelle {

/// Name of the product, also the window's title.
inline constexpr const char* PRODUCT_NAME = "Vantorelle";
/// The application's identifier; names its per-user configuration directory.
inline constexpr const char* APP_IDENTIFIER = "app.vantorelle.desktop";
/// Label of the application's one window.
inline constexpr const char* MAIN_WINDOW_LABEL = "main";

}  // namespace vantorelle
