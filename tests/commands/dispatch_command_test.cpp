#include "commands/dispatch_command.hpp"

#include "commands/commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "config/app_state.hpp"
#include "config/config_file.hpp"
#include "config/config_json.hpp"
#include "config/default_config.hpp"
#include "support/fake_shell.hpp"
#include "support/fake_tools.hpp"
#include "window/window_behaviour.hpp"

namespace vantorelle {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
namespace fs = std::filesystem;

// Collects the one answer of a command, possibly from another thread.
class Answer {
 public:
  // The returned callback points back at this object, so the Answer must outlive the command that
  // holds the reply.
  shell::Reply reply() {
    return shell::Reply([this](shell::BridgeAnswer a) {
      std::lock_guard lock(mutex_);
      answer_ = std::move(a);
      // Notifying under the lock keeps the waiter from returning, and destroying this object,
      // while notify_all still uses the condition variable.
      done_.notify_all();
    });
  }
  shell::BridgeAnswer wait() {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so an answer that came before wait() is found at
    // once. After 20 seconds the test is marked failed and status 0 with an empty body comes back.
    EXPECT_TRUE(
        done_.wait_for(lock, std::chrono::seconds(20), [&] { return answer_.has_value(); }));
    return answer_.value_or(shell::BridgeAnswer{0, ""});
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<shell::BridgeAnswer> answer_;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "commands-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    board_ = default_config();
    ASSERT_TRUE(write_config(dir_ / "config.json", board_));
    state_ = std::make_shared<AppState>(dir_ / "config.json", board_);
    app_->managed().manage(state_);
    phone_.emplace(state_->config_updates.subscribe());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Sends one command and blocks until it answers. Without args the command gets JSON null, which
  // is not the same as an empty object.
  shell::BridgeAnswer call(const std::string& name, const nlohmann::json& args = {}) {
    Answer a;
    EXPECT_TRUE(dispatch_command(app_, name, args, a.reply())) << name;
    return a.wait();
  }

  fs::path dir_;
  Config board_;
  std::shared_ptr<AppState> state_;
  std::shared_ptr<fakes::FakeApp> app_ = std::make_shared<fakes::FakeApp>();
  std::optional<BroadcastReceiver<ConfigUpdate>> phone_;
};

TEST_F(Commands, PlatformLoadAndPairingCode) {
  auto platform = call("platform");
  EXPECT_EQ(platform.status, 200);
  EXPECT_EQ(platform.body, "\"linux\"");

  auto loaded = call("load_config");
  EXPECT_EQ(loaded.status, 200);
  EXPECT_EQ(loaded.body, config_to_json(board_, false));
  // Here rows stand before cols; the broadcast text in the save test has its keys in alphabetical
  // order instead.
  EXPECT_THAT(loaded.body, HasSubstr("{\"version\":1,\"grid\":{\"rows\":3,\"cols\":5}"));

  auto code1 = call("new_pairing_code");
  auto code2 = call("new_pairing_code");
  // The body is a JSON string, so the quotes belong to it, and a code with leading zeros keeps its
  // six digits.
  EXPECT_THAT(code1.body, MatchesRegex("\"[0-9]{6}\""));
  EXPECT_THAT(code2.body, MatchesRegex("\"[0-9]{6}\""));
  EXPECT_EQ(state_->config_snapshot(), board_);  // a new code is not stored
}

TEST_F(Commands, SaveWritesReplacesAppliesAndPublishes) {
  Config next = board_;
  next.pages[0].name = "次";
  next.settings.alwaysOnTop = false;
  next.settings.toggleHotkey = "Alt+KeyK";
  auto saved = call("save_config", {{"config", config_to_value(next)}});
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, "null");

  EXPECT_EQ(read_file(dir_ / "config.json"), config_to_json(next, true));
  EXPECT_EQ(call("load_config").body, config_to_json(next, false));
  EXPECT_FALSE(app_->window->always_on_top);
  EXPECT_EQ(app_->hotkey_service.registered.count("Alt+KeyK"), 1u);
  // The frame a phone receives, with the code the board holds.
  const std::string expected = config_frame(next);
  EXPECT_EQ(phone_->try_recv(),
            BroadcastItem<ConfigUpdate>(ConfigUpdate{expected, next.settings.remote.code}));
  EXPECT_TRUE(expected.starts_with("{\"config\":{\"grid\":{\"cols\":5,\"rows\":3},\"pages\":"));
}

TEST_F(Commands, SaveWithoutPhonesOrWithABadHotkeyStillSucceeds) {
  phone_.reset();
  Config next = board_;
  next.settings.toggleHotkey = "Shift+Nope";
  ::testing::internal::CaptureStderr();
  auto saved = call("save_config", {{"config", config_to_value(next)}});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("ホットキー Shift+Nope"));
  EXPECT_EQ(saved.body, "null");
  // The default board's hotkey is missing too, because SetUp stores the board without applying its
  // settings.
  EXPECT_TRUE(app_->hotkey_service.registered.empty());
  EXPECT_EQ(state_->config_snapshot(), next);
}

TEST_F(Commands, FailedWriteChangesNothing) {
  apply_settings(app_, board_);
  // config.json.tmp cannot be created where a directory stands in its way.
  fs::create_directory(dir_ / "config.json.tmp");
  fs::create_directory(dir_ / "config.json.tmp" / "x");
  const std::string before = read_file(dir_ / "config.json");
  Config next = board_;
  next.settings.toggleHotkey = "Alt+KeyK";
  auto saved = call("save_config", {{"config", config_to_value(next)}});
  EXPECT_EQ(saved.status, 500);
  EXPECT_THAT(saved.body, MatchesRegex("\"Is a directory \\(os error 21\\)\""));
  EXPECT_EQ(read_file(dir_ / "config.json"), before);
  EXPECT_EQ(call("load_config").body, config_to_json(board_, false));
  EXPECT_EQ(phone_->try_recv(), BroadcastItem<ConfigUpdate>(Empty{}));
  EXPECT_EQ(app_->hotkey_service.registered.count(board_.settings.toggleHotkey), 1u);
}

// Each case has one bad or missing argument. The unchanged file and the empty window call list
// then show that neither the save nor the edit mode switch was carried out.
TEST_F(Commands, BridgeRefusesBadArgumentsBeforeTheBody) {
  nlohmann::json no_grid = config_to_value(board_);
  no_grid.erase("grid");
  const std::string before = read_file(dir_ / "config.json");
  const struct {
    std::string name;
    nlohmann::json args;
    std::string error;
  } cases[] = {
      {"save_config",
       {{"config", no_grid}},
       "invalid args `config` for command `save_config`: missing field `grid`"},
      {"save_config", nlohmann::json::object(), "command save_config missing required key config"},
      {"run_action",
       {{"buttonId", 7}},
       "invalid args `buttonId` for command `run_action`: invalid type: integer `7`, expected a "
       "string"},
      {"set_edit_mode",
       {{"editing", "yes"}},
       "invalid args `editing` for command `set_edit_mode`: invalid type: string \"yes\", "
       "expected a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args.dump());
    auto a = call(c.name, c.args);
    EXPECT_NE(a.status, 200);
    // Dumping the expected text as JSON adds the outer quotes and escapes inner ones, as around
    // yes in the last case.
    EXPECT_EQ(a.body, nlohmann::json(c.error).dump());
  }
  EXPECT_EQ(read_file(dir_ / "config.json"), before);
  EXPECT_THAT(app_->window->take_calls(), ElementsAre());
}

// Names are matched with their case, so a capital L is enough to make one unknown. The false
// result is all that is checked; nobody waits for a reply.
TEST_F(Commands, UnknownNameIsLeftToTheShell) {
  Answer a;
  EXPECT_FALSE(dispatch_command(app_, "Load_config", {}, a.reply()));
  EXPECT_FALSE(dispatch_command(app_, "delete_everything", {}, a.reply()));
}

// take_calls hands over the recorded calls and clears them, so each expectation covers just the
// command before it. Turning editing on makes the window focusable before asking for focus;
// turning it off asks for no focus.
TEST_F(Commands, EditModeFocusRules) {
  EXPECT_EQ(call("set_edit_mode", {{"editing", true}}).body, "null");
  EXPECT_THAT(app_->window->take_calls(), ElementsAre("set_focusable true", "set_focus"));
  EXPECT_EQ(call("set_edit_mode", {{"editing", false}}).body, "null");
  EXPECT_THAT(app_->window->take_calls(), ElementsAre("set_focusable false"));

  app_->window->focusable_error = "refused";
  auto failed = call("set_edit_mode", {{"editing", true}});
  EXPECT_EQ(failed.body, "\"refused\"");
  EXPECT_THAT(app_->window->take_calls(), ElementsAre("set_focusable true"));  // no focus asked

  app_->window = nullptr;
  EXPECT_EQ(call("set_edit_mode", {{"editing", true}}).body, "\"ウインドウがありません\"");
}

TEST_F(Commands, RemoteInfoAnswersAddressesAndPort) {
  auto a = call("remote_info");
  EXPECT_EQ(a.status, 200);
  auto value = nlohmann::json::parse(a.body);
  // The command's own addresses are checked only for being an array; the exact text is compared
  // below with fixed lists. A failed list still answers the port, with no addresses.
  EXPECT_TRUE(value["addresses"].is_array());
  EXPECT_EQ(value["port"], 47321);
  EXPECT_EQ(remote_info_text(
                std::vector<InterfaceAddress>{{"en0", std::array<std::uint8_t, 4>{192, 168, 1, 2}},
                                              {"en1", std::array<std::uint8_t, 4>{10, 0, 0, 5}}}),
            "{\"addresses\":[\"10.0.0.5\",\"192.168.1.2\"],\"port\":47321}");
  EXPECT_EQ(remote_info_text(make_error("no list")), "{\"addresses\":[],\"port\":47321}");
}

// Puts a pipe holding `bytes` in place of this process's standard input for one scope.
class ScopedStdin {
 public:
  // The bytes are written before anyone reads them, so they must fit the pipe's buffer or write
  // would block. Closing the write end afterwards lets the reader reach end of file.
  explicit ScopedStdin(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    // Above the standard descriptors, so a closed standard input cannot be mistaken for a pipe end.
    const int read_end = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 3);
    ::close(fds[0]);
    // Close-on-exec keeps this copy out of started programs, while dup2 leaves descriptor 0
    // without that flag, so they can inherit the pipe.
    saved_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);  // -1 when standard input is closed
    ::dup2(read_end, STDIN_FILENO);
    ::close(read_end);
  }
  // Puts the old input back, or closes descriptor 0 again if it was closed before.
  ~ScopedStdin() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDIN_FILENO);
      ::close(saved_);
    } else {
      ::close(STDIN_FILENO);
    }
  }

 private:
  int saved_ = -1;
};

TEST_F(Commands, OpenAccessibilitySettingsRunsOpenAndIgnoresItsStatus) {
  fakes::FakeTools tools;
  tools.install("open", {.ending = "exit 3"});
  ScopedStdin stdin_bytes("the program's own input");
  EXPECT_EQ(call("open_accessibility_settings").body, "null");
  auto calls = tools.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_THAT(calls[0].args, ElementsAre("x-apple.systempreferences:com.apple.preference."
                                         "security?Privacy_Accessibility"));
  EXPECT_EQ(calls[0].input, "the program's own input");  // not the null device

  // An exit status of 3 still answered null, but a program that cannot be started at all is
  // reported as an error.
  fs::remove(tools.dir / "open");
  EXPECT_EQ(call("open_accessibility_settings").body, "\"No such file or directory (os error 2)\"");
}

TEST_F(Commands, RunActionAnswersTheRunnersText) {
  fakes::FakeTools tools;
  EXPECT_EQ(call("run_action", {{"buttonId", "no-such-button"}}).body,
            "\"ボタンが見つかりません\"");
}

// The script gives up after 1000 rounds of 0.01 s, a little over ten seconds and so normally
// within the twenty that Answer waits.
TEST_F(Commands, TwoPressesRunSideBySide) {
  fakes::FakeTools tools;
  // Each open waits until both have started: presses run one after the other would time out.
  tools.install("open",
                {.before = "touch \"$D/started-$1\"\n"
                           "i=0; while [ ! -e \"$D/started-a\" ] || [ ! -e \"$D/started-b\" "
                           "]; do i=$((i+1)); [ $i -gt 1000 ] && exit 9; sleep 0.01; done"});
  Config board = board_;
  board.pages[0].buttons.push_back({.id = "a", .action = Action(Open{"a"})});
  board.pages[0].buttons.push_back({.id = "b", .action = Action(Open{"b"})});
  state_->replace_config(board);

  Answer first, second;
  // Dispatched directly because call() would wait for the first answer before sending the second
  // press, and the first script cannot end without the second.
  ASSERT_TRUE(dispatch_command(app_, "run_action", {{"buttonId", "a"}}, first.reply()));
  ASSERT_TRUE(dispatch_command(app_, "run_action", {{"buttonId", "b"}}, second.reply()));
  EXPECT_EQ(first.wait().body, "null");
  EXPECT_EQ(second.wait().body, "null");
}

}  // namespace
}  // namespace vantorelle
