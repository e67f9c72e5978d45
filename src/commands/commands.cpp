#include "commands/commands.hpp"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "actions/process.hpp"
#include "actions/run_button.hpp"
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

void start_run_action(const shell::AppPtr& app, std::string button_id, shell::Reply reply) {
  auto press = [app, button_id = std::move(button_id), reply] {
    auto job = [&] { return run_button(app, button_id); };
    Result<Status> ran = detail::invoke_catching<Status>(job);
    if (!ran) {
      reply(make_error(ran.error()));  // the action ended abnormally
    } else if (!*ran) {
      reply(make_error(ran->error()));
    } else {
      reply(nlohmann::json(nullptr));
    }
  };
  // A task of the runtime hands the press to the blocking pool and returns at once; the pool
  // thread answers when the action is over.
  boost::asio::post(runtime_executor(), [press = std::move(press), reply]() mutable {
    if (Status started = run_blocking(std::move(press)); !started) {
      reply(make_error(started.error()));
    }
  });
}

std::string remote_info_text(const Result<std::vector<InterfaceAddress>>& interfaces) {
  std::string text = "{\"addresses\":[";
  bool first = true;
  for (const auto& address : pairing_addresses(interfaces)) {
    if (!first)
      text += ',';
    first = false;
    text += '"' + address + '"';  // dotted digits: nothing to escape
  }
  text += "],\"port\":" + std::to_string(REMOTE_PORT) + "}";
  return text;
}

Status set_edit_mode(const shell::AppPtr& app, bool editing) {
  auto window = app->main_window();
  if (!window)
    return make_error("ウインドウがありません");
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
