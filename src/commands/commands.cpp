#include "commands/commands.hpp"

#include <boost/asio/co_spawn.hpp>
#include <exception>
#include <nlohmann/json.hpp>

#include "actions/process.hpp"
#include "actions/run_button.hpp"
#include "common/failure_report.hpp"
#include "common/json_text.hpp"
#include "common/runtime.hpp"
#include "config/app_state.hpp"
#include "config/config_file.hpp"
#include "config/config_json.hpp"
#include "window/window_behaviour.hpp"

namespace vantorelle {

std::string platform_name() {
#ifdef __APPLE__
  return "macos";
#else
  return "linux";
#endif
}

std::string load_config_text(const shell::AppPtr& app) {
  const Config config = app->state<AppState>()->config_snapshot();
  return config_to_json(config, /*pretty=*/false);
}

Status save_config(const shell::AppPtr& app, const Config& config) {
  auto state = app->state<AppState>();
  if (auto written = write_config(state->config_path, config); !written)
    return written;
  state->replace_config(config);
  apply_settings(app, config);
  state->publish_config(config);
  return {};
}

namespace {

// Waits for the press on the blocking pool and answers null or the error text.
boost::asio::awaitable<void> press(shell::AppPtr app, std::string button_id, shell::Reply reply) {
  // Named before the await: g++ 12 corrupts a closure that is a temporary of a co_await.
  auto job = [app, button_id] { return run_button(app, button_id); };
  Result<Status> ran = co_await spawn_blocking(std::move(job));
  if (!ran) {
    reply(make_error(ran.error()));  // the action ended abnormally, or could not start
  } else if (!*ran) {
    reply(make_error(ran->error()));
  } else {
    reply(nlohmann::json(nullptr));
  }
}

}  // namespace

void start_run_action(const shell::AppPtr& app, std::string button_id, shell::Reply reply) {
  boost::asio::co_spawn(runtime_executor(), press(app, std::move(button_id), reply),
                        [](std::exception_ptr failure) {
                          if (failure)
                            report_exception("ボタンの実行", failure);
                        });
}

std::string remote_info_text(const Result<std::vector<InterfaceAddress>>& interfaces) {
  const nlohmann::ordered_json info = {{"addresses", pairing_addresses(interfaces)},
                                       {"port", REMOTE_PORT}};
  return json_to_text(info);
}

Status set_edit_mode(const shell::AppPtr& app, bool editing) {
  auto window = app->main_window();
  if (!window)
    return make_error("ウインドウがありません");
  // The window must be focusable before it can be asked to take focus. A refused focus is not
  // reported, since edit mode is already on by then.
  if (auto set = window->set_focusable(editing); !set)
    return set;
  if (editing)
    (void)window->set_focus();
  return {};
}

Status open_accessibility_settings() {
  ChildCommand open{.program = "open",
                    .args = {std::string(ACCESSIBILITY_SETTINGS_URL)},
                    .inherit_input = true,
                    .output = ChildOutput::inherit};
  auto ran = run_child(open);
  if (!ran)
    return make_error(ran.error());
  return {};
}

}  // namespace vantorelle
