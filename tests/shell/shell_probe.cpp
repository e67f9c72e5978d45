// The GTK shell with a test dispatcher and a small page, so that tests can drive the bridge
// without the core's commands. Commands:
//   echo {...}                 answers {"args", "main_thread", "setup_returned"}
//   echo_later {"delay_ms"}    answers {"args"} from another thread after the delay
//   fail {"text"}              answers the error text
//   report {...}               prints the arguments on standard output, answers null
// PROBE_SETUP_DELAY_MS makes the setup step take that long; PROBE_SCRIPT_DIALOGS makes the page
// open its alert and confirm and report the outcome.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/app_context.hpp"
#include "embedded_ui/embedded_ui.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/main_thread.hpp"

namespace {

using namespace vantorelle;
using nlohmann::json;

std::atomic<bool> setup_returned{false};

Status probe_setup(const shell::AppPtr& /*app*/) {
  if (const char* delay = std::getenv("PROBE_SETUP_DELAY_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
  }
  setup_returned = true;
  return {};
}

bool probe_dispatch(const shell::AppPtr&, const std::string& name, const json& args,
                    const shell::Reply& reply) {
  if (name == "echo") {
    reply(json{{"args", args},
               {"main_thread", shell::gtk::on_main_thread()},
               {"setup_returned", setup_returned.load()},
               {"script_dialogs", std::getenv("PROBE_SCRIPT_DIALOGS") != nullptr}});
    return true;
  }
  if (name == "report") {
    std::cout << "report " << args.dump() << std::endl;
    reply(json());
    return true;
  }
  if (name == "echo_later") {
    int delay = args.value("delay_ms", 0);
    std::thread([reply, args, delay] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      reply(json{{"args", args}});
    }).detach();
    return true;
  }
  if (name == "fail") {
    reply(make_error(args.value("text", std::string("failed"))));
    return true;
  }
  return false;
}

}  // namespace

int main() {
  shell::gtk::ShellBuilder builder;
  builder.native_dialogs().setup(probe_setup).dispatcher(probe_dispatch);
  auto app = builder.build(make_app_context(embedded_ui_files()));
  if (!app) {
    std::cerr << "probe: " << app.error() << std::endl;
    return 101;
  }
  (*app)->run();
}
