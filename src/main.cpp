// The program's entry: builds the application shell on its one backend (GTK, WebKitGTK and X11)
// around the application layer, and runs the event loop.

#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>

#include "app/app_context.hpp"
#include "app/setup_app.hpp"
#include "commands/dispatch_command.hpp"
#include "common/failure_report.hpp"
#include "common/open_files.hpp"
#include "embedded_ui/embedded_ui.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/x11_hotkeys.hpp"

namespace vantorelle {
namespace {

constexpr int kStartFailure = 101;
/// Stack size of the thread that builds the application context.
constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<shell::AppContext> context;
  std::exception_ptr failure;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context.emplace(make_app_context(embedded_ui_files()));
  } catch (...) {
    job->context.reset();
    job->failure = std::current_exception();
  }
  return nullptr;
}

// The context is built on a thread of its own with CONTEXT_STACK_SIZE of stack, and awaited.
shell::AppContext make_context_on_thread() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0 &&
                 pthread_attr_setstacksize(&attributes, CONTEXT_STACK_SIZE) == 0 &&
                 pthread_create(&thread, &attributes, build_context, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    std::exit(kStartFailure);
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    report_exception("アプリケーションの定義の作成", job.failure);
    std::exit(kStartFailure);
  }
  return std::move(*job.context);
}

/// Creates the shell with its services, the setup step and the command dispatcher, builds the
/// application context on its own thread, and runs the event loop on the calling (main)
/// thread. Does not return: the process ends inside the loop, or with status 101 when the
/// application cannot start.
[[noreturn]] void run_app() {
  // Every phone holds a descriptor: the usual soft limit would cap them at a few hundred.
  raise_open_files_limit();
  shell::gtk::ShellBuilder shell;
  shell.hotkey_service(std::make_unique<shell::gtk::X11Hotkeys>());
  shell.native_dialogs();
  shell.setup(setup_app);
  shell.dispatcher(dispatch_command);
  shell::AppContext context = make_context_on_thread();
  auto app = shell.build(std::move(context));
  if (!app) {
    std::cerr << "Vantorelle を起動できませんでした: " << app.error() << std::endl;
    std::exit(kStartFailure);
  }
  (*app)->run();
}

}  // namespace
}  // namespace vantorelle

int main() {
  vantorelle::run_app();
}
