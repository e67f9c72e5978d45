// What flushing costs a save: write_config, which flushes config.json.tmp before the rename and
// the directory after it, against the same replacement without the two flushes. Run it on the
// disk the configuration lives on (tmpfs ignores flushes): the files go to a fresh directory
// under BENCH_DIR, or under the working directory when that is not set.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config_file.hpp"
#include "config/config_json.hpp"
#include "config/default_config.hpp"

namespace vantorelle {
namespace {

namespace fs = std::filesystem;

/// A fresh directory for the run, removed at its end.
class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("BENCH_DIR");
    std::string pattern = (fs::path(base != nullptr ? base : ".") / "config-save-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    path_ = fs::absolute(pattern);
  }
  ~BenchDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& bench_dir() {
  static const BenchDir dir;
  return dir.path();
}

/// The default board (state.range(0) == 0), or a full one: four pages of 15 buttons.
Config board(int full) {
  Config config = default_config();
  if (full != 0) {
    const Page sample = config.pages.front();
    config.pages.clear();
    for (int p = 0; p < 4; ++p) {
      Page page = sample;
      page.id = "page-" + std::to_string(p);
      page.buttons.clear();
      for (std::uint32_t i = 0; i < 15; ++i) {
        Button button = sample.buttons[i % sample.buttons.size()];
        button.id = page.id + "-button-" + std::to_string(i);
        button.row = i / 5;
        button.col = i % 5;
        page.buttons.push_back(button);
      }
      config.pages.push_back(page);
    }
  }
  return config;
}

void BM_SaveFlushed(benchmark::State& state) {
  const fs::path path = bench_dir() / CONFIG_FILE_NAME;
  const Config config = board(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (Status saved = write_config(path, config); !saved) {
      state.SkipWithError(saved.error().c_str());
    }
  }
}
BENCHMARK(BM_SaveFlushed)->Arg(0)->Arg(1)->UseRealTime();

// The control: the same text, temporary file and rename, and nothing flushed.
void BM_SaveUnflushed(benchmark::State& state) {
  const fs::path path = bench_dir() / CONFIG_FILE_NAME;
  const fs::path tmp = bench_dir() / "config.json.tmp";
  const Config config = board(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string text = config_to_json(config, true);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0 ||
        ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
      state.SkipWithError("the unflushed save failed");
    }
  }
}
BENCHMARK(BM_SaveUnflushed)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
}  // namespace vantorelle

BENCHMARK_MAIN();
