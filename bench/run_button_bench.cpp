// What the runner adds to a press: a press whose tool does nothing (`true` as `open`) against
// spawning the same `true` directly and against the process runner alone.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/process.hpp"
#include "actions/run_button.hpp"
#include "config/app_state.hpp"
#include "shell/app_handle.hpp"
#include "true_tools.hpp"

extern char** environ;

namespace vantorelle {
namespace {

using bench::use_true_tools;

class BenchApp : public shell::AppHandle {
 public:
  std::shared_ptr<shell::Window> get_window(std::string_view) override { return nullptr; }
  std::shared_ptr<shell::Window> main_window() override { return nullptr; }
  Result<std::filesystem::path> app_config_dir() override { return std::filesystem::path(); }
  void run_on_main_thread(std::function<void()> fn) override { fn(); }
  void hide_app() override {}
  void show_app() override {}
  shell::HotkeyService& hotkeys() override { std::abort(); }
};

void BM_SpawnDirectly(benchmark::State& state) {
  use_true_tools();
  // The same argument vector as the press below: `true` with an argument sets up its locale.
  char name[] = "open";
  char arg[] = "/tmp";
  char* argv[] = {name, arg, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "open", nullptr, nullptr, argv, environ) != 0)
      state.SkipWithError("spawn failed");
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_SpawnDirectly)->UseRealTime();

void BM_RunChild(benchmark::State& state) {
  use_true_tools();
  for (auto _ : state) {
    auto result = run_child({.program = "open", .args = {"/tmp"}});
    if (!result)
      state.SkipWithError(result.error().c_str());
  }
}
BENCHMARK(BM_RunChild)->UseRealTime();

void BM_RunButtonOpen(benchmark::State& state) {
  use_true_tools();
  Config config;
  // A board of ordinary size, the pressed button last, so the search is part of the cost.
  for (int p = 0; p < 5; ++p) {
    Page page{"p" + std::to_string(p), "page", {}};
    for (int b = 0; b < 20; ++b)
      page.buttons.push_back(
          {"b" + std::to_string(p) + "-" + std::to_string(b), 0, 0, "", "", "", Open{"/tmp"}});
    config.pages.push_back(std::move(page));
  }
  auto app = std::make_shared<BenchApp>();
  app->managed().manage(std::make_shared<AppState>("", std::move(config)));
  shell::AppPtr handle = app;
  for (auto _ : state) {
    Status status = run_button(handle, "b4-19");
    if (!status)
      state.SkipWithError(status.error().c_str());
  }
}
BENCHMARK(BM_RunButtonOpen)->UseRealTime();

}  // namespace
}  // namespace vantorelle

BENCHMARK_MAIN();
