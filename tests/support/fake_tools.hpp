#pragma once

// Fake command-line tools for tests: small shell scripts in a temporary folder that becomes
// the whole PATH. Each run appends one record (its arguments, its standard input, start and
// end times) to a shared log; the test can add its own events to the same log, in order.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantorelle::fakes {

/// One run of a fake tool, or one event logged by the test (no arguments, no input).
struct ToolCall {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  long long start_ns = 0;  // wall clock, nanoseconds
  long long end_ns = 0;
};

/// How a fake tool behaves.
struct ToolBehaviour {
  std::string out{};              // bytes written to standard output
  std::string err{};              // bytes written to standard error
  std::string ending = "exit 0";  // the script's last line, e.g. "exit 1" or "kill -KILL $$"
  std::string before{};           // shell lines run after the input is read, e.g. a wait
  bool read_input = true;         // false: standard input is closed without being read
};

class FakeTools {
 public:
  FakeTools() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fake-tools-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    const char* path = std::getenv("PATH");
    old_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    setenv("PATH", dir.c_str(), 1);
    std::ofstream{log_path()};
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;
  ~FakeTools() {
    if (old_path_)
      setenv("PATH", old_path_->c_str(), 1);
    else
      unsetenv("PATH");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  /// Writes the tool `name` into the folder; it replaces an earlier one of that name.
  void install(const std::string& name, const ToolBehaviour& behaviour = {}) {
    write_file(dir / (name + ".out"), behaviour.out);
    write_file(dir / (name + ".err"), behaviour.err);
    const std::string d = "'" + dir.string() + "'";
    std::string script = "#!/bin/sh\nPATH=/usr/bin:/bin\nstart=$(date +%s%N)\n";
    script += "in=$(mktemp " + d + "/in.XXXXXX)\n";
    script += behaviour.read_input ? "cat > \"$in\"\n" : "exec 0<&-\n";
    script += "D=" + d + "\n" + behaviour.before + "\n";
    script += "cat \"$D/" + name + ".out\"\ncat \"$D/" + name + ".err\" >&2\n";
    script += "US=$(printf '\\037')\nrec=\"" + name + "$US$start$US$(date +%s%N)$US$in\"\n";
    script += "for a in \"$@\"; do rec=\"$rec$US$a\"; done\n";
    script += "printf '%s\\036' \"$rec\" >> \"$D/log\"\n" + behaviour.ending + "\n";
    const auto path = dir / name;
    write_file(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  /// Adds an event of the test's own to the log, timed now.
  void log_event(const std::string& name) {
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    std::ofstream(log_path(), std::ios::app | std::ios::binary)
        << name << '\x1f' << now << '\x1f' << now << '\x1f' << '\x1e';
  }

  /// Every record so far, in the order written.
  std::vector<ToolCall> calls() const {
    std::vector<ToolCall> result;
    std::stringstream log(read_file(log_path()));
    std::string record;
    while (std::getline(log, record, '\x1e')) {
      std::vector<std::string> fields;
      std::stringstream parts(record);
      std::string field;
      while (std::getline(parts, field, '\x1f'))
        fields.push_back(field);
      if (record.ends_with('\x1f'))
        fields.emplace_back();
      ToolCall call{fields.at(0), {}, {}, std::stoll(fields.at(1)), std::stoll(fields.at(2))};
      if (!fields.at(3).empty())
        call.input = read_file(fields[3]);
      call.args.assign(fields.begin() + 4, fields.end());
      result.push_back(std::move(call));
    }
    return result;
  }

  /// The names in `calls()`, for order checks.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& call : calls())
      result.push_back(call.name);
    return result;
  }

  /// Waits until the log holds at least `count` records; false after `limit`.
  bool wait_for_calls(std::size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (calls().size() < count) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::filesystem::path dir;

 private:
  std::filesystem::path log_path() const { return dir / "log"; }
  static void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::optional<std::string> old_path_;
};

}  // namespace vantorelle::fakes
