/*
 * Puts the program's fixed identity, window settings, icon and page permissions together with the
 * caller's embedded files into one AppContext, returned by value.
 */
#include "shell/app_context.hpp"

#include "app_identity.hpp"
#include "app_state.hpp"

namespace vantorelle::shell {

AppContext make_app_context(EmbeddedFiles files) {
  // The version text comes from a constant while the numeric package version is written out here,
  // so changing one does not change the other.
  AppIdentity identity{
      .product_name = PRODUCT_NAME,
      .version = APP_VERSION,
      .package_version = {0, 3, 0},
      .identifier = APP_IDENTIFIER,
      .description = "ソフトウェアだけで作るボタンボード",
      .authors = "",
  };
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
  // The icon is a span that owns no pixels, so its data must outlive the context.
  return AppContext{
      .identity = std::move(identity),
      .main_window = std::move(window),
      .window_icon = default_window_icon(),
      .files = files,
      .permissions = main_window_permissions(),
  };
}

}  // namespace vantorelle::shell
