/*
 * Checks how single tool runs turn into a status: run_osascript, run_process, copy_to_clipboard
 * and restore_clipboard_later each run against fake tools with chosen error text, ending and
 * reading behaviour. A failing osascript or open yields its trimmed error text, and osascript
 * alone has some texts replaced by the permission message. Clipboard writes are judged by whether
 * the bytes could be delivered and not by the exit status. Every case gets its own FakeTools, so
 * its call log starts empty.
 */
#include "actions/tool_runners.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fake_tools.hpp"

namespace vantorelle {
namespace {

using fakes::FakeTools;
using fakes::ToolBehaviour;

// Trimming covers both ends and includes the ideographic space, and each undecodable byte becomes
// one U+FFFD: bad \xff\xfe byte gives two. The same -1743 text that means a permission error from
// osascript is passed on unchanged from open.
TEST(ToolRunners, FailuresOfOsascriptAndOpen) {
  const std::string permission(PERMISSION_ERROR);
  const struct {
    const char* tool;
    const char* err;
    const char* ending;
    std::optional<std::string> error;  // none: success
  } cases[] = {
      {"osascript", "ignored", "exit 0", std::nullopt},  // stderr of a success is not looked at
      {"osascript", "execution error: (-1743)\n", "exit 1", permission},
      {"osascript", "osascript is not allowed assistive access.", "exit 1", permission},
      {"osascript", "error 1002 here", "exit 1", permission},
      {"osascript", "Not Allowed", "exit 1", "Not Allowed"},  // markers are case-sensitive
      {"osascript", "", "exit 1", ""},                        // empty text, still an error
      {"osascript", " \t syntax error \n\r\n  \u3000", "exit 1", "syntax error"},
      {"osascript", "bad \xff\xfe byte\n", "exit 2", "bad \uFFFD\uFFFD byte"},  // lossy
      {"osascript", "killed\n", "kill -KILL $$", "killed"},                     // ended by a signal
      {"open", "The file /x does not exist.\n", "exit 1", "The file /x does not exist."},
      {"open", "not allowed (-1743)", "exit 1", "not allowed (-1743)"},  // no permission test
      {"open", "", "exit 1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.err);
    FakeTools tools;
    tools.install(c.tool, {.err = c.err, .ending = c.ending});
    Status status = std::string_view(c.tool) == "osascript"
                        ? run_osascript("the script")
                        : run_process({.program = "open", .args = {"/x"}});
    // An expected empty string still means failure; only the absent value stands for success.
    EXPECT_EQ(status.has_value(), !c.error.has_value());
    if (c.error) {
      EXPECT_EQ(status.error(), *c.error);
    }
    auto calls = tools.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<std::string> args = std::string_view(c.tool) == "osascript"
                                              ? std::vector<std::string>{"-e", "the script"}
                                              : std::vector<std::string>{"/x"};
    EXPECT_EQ(calls[0].args, args);
    // Neither tool is sent any input.
    EXPECT_EQ(calls[0].input, "");
  }
}

TEST(ToolRunners, AMissingToolGivesTheSystemError) {
  // Nothing is installed in this one, so all three calls fail while starting their tool.
  FakeTools tools;
  const std::string missing = "No such file or directory (os error 2)";
  EXPECT_EQ(run_osascript("x").error(), missing);
  EXPECT_EQ(run_process({.program = "open", .args = {"/x"}}).error(), missing);
  EXPECT_EQ(copy_to_clipboard("x").error(), missing);
}

TEST(ToolRunners, CopyToClipboardWritesTheBytesAndIgnoresTheExitStatus) {
  const struct {
    std::string bytes;
    const char* ending;
  } cases[] = {
      {"", "exit 0"},                                     // empty input, still run
      {std::string("multi\nline \0\xff", 13), "exit 0"},  // raw bytes, untouched
      {"text", "exit 1"},                                 // failure status is success
      {std::string(1000000, 'z'), "exit 0"},              // more than a pipe holds
  };
  for (const auto& c : cases) {
    // Only the first 20 bytes go into the trace, which keeps the million-byte case out of failure
    // messages.
    SCOPED_TRACE(c.bytes.substr(0, 20));
    FakeTools tools;
    tools.install("pbcopy", {.ending = c.ending});
    EXPECT_TRUE(copy_to_clipboard(c.bytes));
    auto calls = tools.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{});
    EXPECT_EQ(calls[0].input, c.bytes);
  }
}

TEST(ToolRunners, CopyToClipboardReportsAFailedWrite) {
  FakeTools tools;
  tools.install("pbcopy", {.read_input = false});
  // The size matters: a short text could fit into the pipe's buffer, and the write would succeed
  // although nobody read it.
  EXPECT_EQ(copy_to_clipboard(std::string(1000000, 'z')).error(), "Broken pipe (os error 32)");
}

TEST(ToolRunners, RestoreWritesTheSavedBytesAfterItsPause) {
  FakeTools tools;
  tools.install("pbcopy");
  const auto start = std::chrono::steady_clock::now();
  // Blocks through the pause and the write, so the elapsed time and the log can be checked as soon
  // as it returns.
  restore_clipboard_later("saved");
  EXPECT_GE(std::chrono::steady_clock::now() - start, CLIPBOARD_RESTORE_DELAY);
  auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].input, "saved");
}

TEST(ToolRunners, RestoreWithoutPbcopyReportsNothing) {
  FakeTools tools;
  // There is no status to inspect, so the test can only show that the call comes back and that no
  // tool ran.
  restore_clipboard_later("saved");  // returns quietly
  EXPECT_TRUE(tools.calls().empty());
}

}  // namespace
}  // namespace vantorelle
