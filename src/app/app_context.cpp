/*
 * Builds the value that describes this program to the shell from compile-time constants, the
 * window icon and the permission set, around the embedded files that the caller passes in.
 */
#include "app/app_context.hpp"

#include "app/app_identity.hpp"
#include "app/app_version.hpp"
#include "app/main_window_permissions.hpp"

namespace vantorelle {

using shell::AppContext;
using shell::AppIdentity;
using shell::EmbeddedFiles;
using shell::WindowDefinition;

AppContext make_app_context(EmbeddedFiles files) {
  AppIdentity identity{
      .product_name = PRODUCT_NAME,
      .version = APP_VERSION,
      .package_version = {APP_VERSION_MAJOR, APP_VERSION_MINOR, APP_VERSION_PATCH},
      .identifier = APP_IDENTIFIER,
      .description = "ソフトウェアだけで作るボタンボード",
      .authors = "",
  };
  // Focus at creation is only the starting state: setup_app then makes the window unfocusable, and
  // set_edit_mode gives focus back while the board is edited.
  WindowDefinition window{
      .label = MAIN_WINDOW_LABEL,
      .page = "index.html",
      .title = PRODUCT_NAME,
      .size = WINDOW_DEFAULT_SIZE,
      .min_size = WINDOW_MIN_SIZE,
      .resizable = true,
      .always_on_top = true,
      .visible = true,
      .focused = true,
      .decorations = true,
      .shell_drag_drop = false,
  };
  return AppContext{
      .identity = std::move(identity),
      .main_window = std::move(window),
      .window_icon = default_window_icon(),
      .files = files,
      .permissions = main_window_permissions(),
  };
}

}  // namespace vantorelle
