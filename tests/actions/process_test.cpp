/*
 * Runs real child processes through run_child and checks what comes back: the bytes of both output
 * streams, the exit code or signal, the system's error text and the descriptors the child was
 * given. Tests that expect a run to work go through run_ok; those that expect an error call
 * run_child directly. Special programs are scripts in a FakeTools directory, and script and test
 * signal each other through files there. Process and descriptor checks read /proc.
 */
#include "actions/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>

#include "support/fake_tools.hpp"

namespace vantorelle {
namespace {

// Alive and not a zombie (an orphan's reaper may be slow or absent in a container).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the bracketed name, which may itself hold spaces or brackets, so the
  // last bracket counts: in "12 (a) b) S 1" the S is two places after it. A process that is gone
  // has no stat file, so the line stays empty and the answer is false.
  const auto end_of_name = line.rfind(')');
  return end_of_name != std::string::npos && line.size() > end_of_name + 2 &&
         line[end_of_name + 2] != 'Z';
}

// Reports a failed run as a test failure and returns an empty ChildResult, so the caller's checks
// still run without reading a value that is not there.
ChildResult run_ok(ChildCommand command) {
  auto result = run_child(command);
  EXPECT_TRUE(result) << result.error();
  return result ? *result : ChildResult{};
}

TEST(RunChild, PassesArgumentsAsTheyAreWithoutAShell) {
  // printf repeats its format until the arguments run out, so each argument comes back followed by
  // a bar. The empty one shows as two bars in a row.
  auto result = run_ok({.program = "printf", .args = {"%s|", "a b", "$(id);*", "", "'\""}});
  EXPECT_EQ(result.out, "a b|$(id);*||'\"|");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(RunChild, StandardInputIsTheNullDeviceWithoutInput) {
  EXPECT_EQ(run_ok({.program = "readlink", .args = {"/proc/self/fd/0"}}).out, "/dev/null\n");
}

TEST(RunChild, CollectsLargeOutputOnBothStreamsWithoutDeadlock) {
  // A full error pipe while we would only be reading the output would hang a naive reader.
  auto result = run_ok({.program = "sh",
                        .args = {"-c",
                                 "head -c 3000000 /dev/zero | tr '\\0' e >&2;"
                                 "head -c 2000000 /dev/zero | tr '\\0' o"}});
  EXPECT_EQ(result.err, std::string(3000000, 'e'));
  EXPECT_EQ(result.out, std::string(2000000, 'o'));
}

TEST(RunChild, FeedsLargeInputWhileReadingOutput) {
  // Numbered lines make a lost, repeated or swapped piece show in the comparison. cat writes while
  // it reads, so sending all the input before reading would fill both pipes and stop both sides.
  std::string input;
  for (int i = 0; input.size() < 3000000; ++i)
    input += std::to_string(i) + '\n';
  // The explicit length of 2 keeps the zero byte, where a plain C string would end.
  input += std::string("\0\xff", 2);
  auto result = run_ok({.program = "cat", .input = input});
  EXPECT_EQ(result.out, input);
}

TEST(RunChild, ReportsHowTheChildEnded) {
  const struct {
    const char* script;
    std::optional<int> exit_code;
    int signal;
  } cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},                          // plain failure
      {"kill -TERM $$", std::nullopt, SIGTERM},  // ended by a signal: no exit status
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto result = run_ok({.program = "sh", .args = {"-c", c.script}});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.signal, c.signal);
    // An absent exit code does not equal 0, so a child ended by a signal is no success either.
    EXPECT_EQ(result.success(), c.exit_code == 0);
  }
}

TEST(RunChild, AToolThatCannotBeStartedGivesTheSystemError) {
  fakes::FakeTools tools;
  // ofstream creates the file without execute permission, so starting it is refused with error 13.
  std::ofstream(tools.dir / "not-executable") << "#!/bin/sh\n";
  const struct {
    const char* program;
    const char* error;
  } cases[] = {
      {"no-such-tool", "No such file or directory (os error 2)"},
      {"not-executable", "Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto result = run_child({.program = c.program});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(RunChild, AChildThatStopsReadingGivesBrokenPipeAndNoSignal) {
  // true exits without reading, and 4000000 bytes are more than a pipe holds, so the write must
  // meet a closed reading end.
  auto result = run_child({.program = "true", .input = std::string(4000000, 'x')});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Broken pipe (os error 32)");
  // The write's SIGPIPE was consumed and this thread's mask is as before.
  sigset_t pending, mask;
  // A SIGPIPE left pending would strike as soon as it was unblocked, so the pending set is checked
  // as well as the mask.
  sigpending(&pending);
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  EXPECT_FALSE(sigismember(&mask, SIGPIPE));
}

TEST(RunChild, PipesOfAnotherRunDoNotLeakIntoAChild) {
  fakes::FakeTools tools;
  // The held run notes its output pipes, then waits, so this process keeps their other ends open.
  tools.install("hold", {.before = "printf '%s\\n%s\\n' \"$(readlink /proc/$$/fd/1)\" "
                                   "\"$(readlink /proc/$$/fd/2)\" > \"$D/pipes.tmp\";"
                                   "mv \"$D/pipes.tmp\" \"$D/pipes\";"
                                   "while [ ! -e \"$D/release\" ]; do sleep 0.01; done"});
  auto held = std::async(std::launch::async,
                         [] { return run_child({.program = "hold", .input = std::string("in")}); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The script writes pipes.tmp and renames it, so once this name exists both lines are in it.
  while (!std::filesystem::exists(tools.dir / "pipes")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ofstream(tools.dir / "ls-fds") << "#!/bin/sh\nfor f in /proc/$$/fd/*; do "
                                         "/usr/bin/readlink \"$f\"; done\n";
  std::filesystem::permissions(tools.dir / "ls-fds", std::filesystem::perms::owner_all);
  auto listing = run_ok({.program = "ls-fds"});
  // Only now may the held run end: its pipes had to stay open in this process while ls-fds listed
  // its descriptors.
  std::ofstream(tools.dir / "release");
  ASSERT_TRUE(held.get());

  std::ifstream pipes(tools.dir / "pipes");
  std::string pipe;
  int checked = 0;
  while (std::getline(pipes, pipe)) {
    // Both ends of a pipe read as the same pipe:[number] text, so either end would be found in the
    // listing.
    ASSERT_TRUE(pipe.starts_with("pipe:")) << pipe;
    EXPECT_EQ(listing.out.find(pipe), std::string::npos) << pipe << " leaked:\n" << listing.out;
    ++checked;
  }
  // Without this count an empty pipes file would pass with nothing compared.
  EXPECT_EQ(checked, 2);
}

TEST(RunChild, AProgramTheChildLeftRunningWithItsPipesDelaysNothing) {
  fakes::FakeTools tools;
  // Like a launcher that starts an application without detaching it: the application holds
  // the child's output pipes and outlives it.
  tools.install(
      "launcher",
      {.out = "launched\n", .err = "note\n", .before = "sleep 60 & echo $! > \"$D/pid\""});
  auto result = run_ok({.program = "launcher", .input = std::string("in")});
  std::ifstream pid_file(tools.dir / "pid");
  pid_t pid = 0;
  ASSERT_TRUE(pid_file >> pid);
  // Taken right after the run and before the kill: a live sleep 60 shows that the run did not wait
  // for the pipes to close.
  const bool still_running = running(pid);
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(still_running) << "the run waited for the program its child started";
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "launched\n");
  EXPECT_EQ(result.err, "note\n");
}

TEST(RunChild, TheChildGetsNoDescriptorButItsStandardStreams) {
  // Descriptors this process opened without close-on-exec, as a library might.
  const auto marker =
      std::filesystem::temp_directory_path() / ("inherited-marker-" + std::to_string(::getpid()));
  std::ofstream(marker) << "x";
  const int file = ::open(marker.c_str(), O_RDONLY);
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(socket, 0);
  for (auto output : {ChildOutput::capture, ChildOutput::inherit}) {
    SCOPED_TRACE(output == ChildOutput::capture ? "captured output" : "inherited output");
    const auto listing =
        std::filesystem::temp_directory_path() / ("fd-listing-" + std::to_string(::getpid()));
    // With sh -c, the argument after the script becomes $0. The listing goes to that file because
    // inherited output is not captured in the result.
    auto result =
        run_ok({.program = "sh",
                .args = {"-c",
                         "for f in /proc/$$/fd/*; do [ \"${f##*/}\" -gt 2 ] && readlink \"$f\"; "
                         "done > \"$0\"",
                         listing.string()},
                .output = output});
    std::ifstream in(listing);
    const std::string links{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(listing);
    // Only the marker and sockets are looked for, since the shell may hold descriptors of its own
    // above 2.
    EXPECT_EQ(links.find(marker.string()), std::string::npos) << links;
    EXPECT_EQ(links.find("socket:"), std::string::npos) << links;
  }
  ::close(file);
  ::close(socket);
  std::filesystem::remove(marker);
}

}  // namespace
}  // namespace vantorelle
