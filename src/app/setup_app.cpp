#include "app/setup_app.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <memory>

#include "common/runtime.hpp"
#include "config/app_state.hpp"
#include "config/config_file.hpp"
#include "server/remote_server.hpp"
#include "window/window_behaviour.hpp"

namespace vantorelle {

Status setup_app(const shell::AppPtr& app) {
  auto config_dir = app->app_config_dir();
  if (!config_dir) {
    return make_error(config_dir.error());
  }
  LoadedBoard board = load_board_at_start(*config_dir);

  app->managed().manage(std::make_shared<AppState>(board.config_path, board.config));

  apply_settings(app, board.config);
  if (auto window = app->main_window()) {
    (void)window->set_focusable(false);  // from now on only edit mode makes it focusable
  }

  boost::asio::co_spawn(runtime_executor(), server::run_remote_server(app), boost::asio::detached);
  return {};
}

}  // namespace vantorelle
