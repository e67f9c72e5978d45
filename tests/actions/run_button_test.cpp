#include "actions/run_button.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actions/key_script.hpp"
#include "actions/tool_runners.hpp"
#include "config/app_state.hpp"
#include "support/fake_shell.hpp"
#include "support/fake_tools.hpp"

namespace vantorelle {
namespace {

using namespace std::chrono_literals;
using fakes::ToolBehaviour;
using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

// Held as a std::string so that the expected scripts can be built with +.
const std::string PREFIX(KEY_SCRIPT_PREFIX);

Button button(std::string id, std::optional<Action> action) {
  Button b;
  b.id = std::move(id);
  b.action = std::move(action);
  return b;
}

Page page(std::string id, std::vector<Button> buttons) {
  return Page{std::move(id), "page", std::move(buttons)};
}

// Division drops the fraction, so 299999999 ns counts as 299 ms and a pause just short of a limit
// of 300 fails the check.
long long ms(long long ns) {
  return ns / 1000000;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the new one is set, because setenv may invalidate the pointer
  // that getenv returned.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  // No value removes the variable, which is different from setting it to an empty string; the
  // destructor relies on this to restore a variable that was not set.
  void set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
  }
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

class RunButton : public ::testing::Test {
 protected:
  RunButton() {
    state_ = std::make_shared<AppState>("/nonexistent/config.json", Config{});
    app_->managed().manage(state_);
    app_->on_call = [this](const std::string& call) { tools_.log_event(call); };
    for (const char* tool : {"osascript", "open", "pbcopy", "pbpaste"})
      tools_.install(tool);
  }

  void set_pages(std::vector<Page> pages) {
    Config config;
    config.pages = std::move(pages);
    state_->replace_config(std::move(config));
  }
  // Replaces the whole configuration with one page holding one button, then presses it. The return
  // value is the status of that press, and earlier pages do not survive the call.
  Status press_only(Action action) {
    set_pages({page("p", {button("b", std::move(action))})});
    return run_button(app_, "b");
  }

  // Declared first and so destroyed last, after the fixture has let go of the application whose
  // callback writes to this log.
  fakes::FakeTools tools_;
  std::shared_ptr<fakes::FakeApp> app_ = std::make_shared<fakes::FakeApp>();
  std::shared_ptr<AppState> state_;
};

// Modifier names add clauses in the order given, and the last other name supplies the key code.
// ctrl and control give the same clause, as do alt and option, so naming both puts the clause in
// twice. An unknown name fails the whole press, wherever it stands in the list.
TEST_F(RunButton, HotkeyScripts) {
  const struct {
    Args keys;
    std::optional<std::string> script;  // none: nothing is sent
    std::string error;
  } cases[] = {
      {{"cmd", "shift", "k"}, PREFIX + "40 using {command down, shift down}", ""},
      {{"space"}, PREFIX + "49", ""},                          // no modifiers, no using
      {{"k", "cmd"}, PREFIX + "40 using {command down}", ""},  // key position is free
      {{"shift", "cmd", "a"}, PREFIX + "0 using {shift down, command down}", ""},  // order kept
      {{"a", "b"}, PREFIX + "11", ""},  // the last key wins
      {{"cmd", "cmd", "x"}, PREFIX + "7 using {command down, command down}", ""},  // repeats
      {{"ctrl", "control", "alt", "option", "c"},
       PREFIX + "8 using {control down, control down, option down, option down}",
       ""},
      {{"delete"}, PREFIX + "51", ""},          // backwards delete
      {{"forwarddelete"}, PREFIX + "117", ""},  // forwards delete
      {{"\\"}, PREFIX + "42", ""},
      {{"`"}, PREFIX + "50", ""},
      {{"'"}, PREFIX + "39", ""},
      {{"f10"}, PREFIX + "109", ""},
      {{"0"}, PREFIX + "29", ""},
      {{"cmd"}, std::nullopt, "ショートカットのキーが入っていません"},  // modifiers only
      {{}, std::nullopt, "ショートカットのキーが入っていません"},
      {{"Cmd", "k"}, std::nullopt, "知らないキーです: Cmd"},          // names are case-sensitive
      {{"command", "k"}, std::nullopt, "知らないキーです: command"},  // not a modifier name
      {{"K"}, std::nullopt, "知らないキーです: K"},
      {{"k", "nope"}, std::nullopt, "知らないキーです: nope"},  // a valid key sends nothing
      {{"cmd", ""}, std::nullopt, "知らないキーです: "},        // the empty name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.empty() ? "(empty)" : c.keys[0]);
    const auto before = tools_.calls().size();
    Status status = press_only(Hotkey{c.keys});
    auto calls = tools_.calls();
    // Cuts off the calls of earlier cases, so that index 0 is the first call of this press.
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    if (c.script) {
      EXPECT_TRUE(status) << status.error();
      // Fatal on a mismatch, because the next lines index the first call.
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].name, "osascript");
      // The script travels as one argument after -e, with its spaces and braces intact.
      EXPECT_EQ(calls[0].args, (Args{"-e", *c.script}));
    } else {
      EXPECT_EQ(status.error(), c.error);
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST(KeyCodes, HoldEveryKeyNameOnceApartFromTheModifiers) {
  // The set folds repeated names, so 73 is the number of distinct names and not of table rows.
  std::set<std::string_view> names;
  for (const auto& [name, code] : KEY_CODES)
    names.insert(name);
  EXPECT_EQ(names.size(), 73u);
  // A name in both tables would be ambiguous: a hotkey could read it as a modifier or as the key.
  for (const auto& [name, clause] : MODIFIER_CLAUSES)
    EXPECT_FALSE(names.contains(name));
}

TEST_F(RunButton, TheFirstMatchingButtonRuns) {
  // Each target spells out its page and button, so the argument passed to open shows which of the
  // buttons with the same id ran.
  set_pages({page("p1", {button("a", Open{"p1-a"}), button("dup", Open{"p1-dup-1"}),
                         button("dup", Open{"p1-dup-2"})}),
             page("p2", {button("a", Open{"p2-a"}), button("only-p2", Open{"p2-only"})})});
  const struct {
    const char* id;
    const char* opened;
  } cases[] = {
      {"a", "p1-a"},        // an earlier page wins
      {"dup", "p1-dup-1"},  // on one page, the earlier button
      {"only-p2", "p2-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(run_button(app_, c.id));
    EXPECT_EQ(tools_.calls().back().args, Args{c.opened});
  }
}

TEST_F(RunButton, AMissingButtonOrActionRunsNothingAndNeverHides) {
  // With focus set, a hide would be logged. The empty log at the end therefore shows that all
  // three presses failed before hiding as well as before running a tool.
  app_->window->focused = true;
  set_pages({page("p", {button("none", std::nullopt), button("a", Hotkey{{"a"}})})});
  EXPECT_EQ(run_button(app_, "nope").error(), "ボタンが見つかりません");
  EXPECT_EQ(run_button(app_, "a ").error(), "ボタンが見つかりません");  // exact match only
  EXPECT_EQ(run_button(app_, "none").error(), "このボタンにはまだアクションがありません");
  EXPECT_TRUE(tools_.calls().empty());
}

// After trimming, a leading ~/ has its ~ replaced by HOME and the rest is appended unchanged: ~/a
// with /Users/u/ gives /Users/u//a. A bare ~, ~u/x and a ~ further inside the text are left alone.
// An unset or undecodable HOME is no error; the target is passed on as written.
TEST_F(RunButton, OpenTrimsAndExpandsTheHomeFolder) {
  const struct {
    const char* target;
    std::optional<std::string> home;
    std::optional<std::string> opened;  // none: the blank-target error
  } cases[] = {
      {"  ~/Documents  ", "/Users/u", "/Users/u/Documents"},
      {"~/Documents", std::nullopt, "~/Documents"},  // no HOME: as given
      {"~/a", "/Users/u/", "/Users/u//a"},           // HOME's own slash is kept
      {"~/a", "\xff", "~/a"},                        // HOME that is not text is not used
      {"~", "/Users/u", "~"},
      {"~u/x", "/Users/u", "~u/x"},
      {"https://example.com/~/x?q=a b", "/Users/u", "https://example.com/~/x?q=a b"},
      {"\u3000/tmp/a b\t\n", "/Users/u", "/tmp/a b"},  // ideographic space trimmed
      {" \u3000\n", "/Users/u", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // Lives for one pass of the loop, so the real HOME is back before the next case sets its own.
    ScopedEnv home("HOME", c.home);
    const auto before = tools_.calls().size();
    Status status = press_only(Open{c.target});
    if (c.opened) {
      EXPECT_TRUE(status) << status.error();
      ASSERT_EQ(tools_.calls().size(), before + 1);
      EXPECT_EQ(tools_.calls().back().args, Args{*c.opened});
    } else {
      EXPECT_EQ(status.error(), "開く場所が入っていません");
      // The blank target is refused before open is started, so the log has not grown.
      EXPECT_EQ(tools_.calls().size(), before);
    }
  }
}

TEST_F(RunButton, LaunchAppOpensWithDashA) {
  EXPECT_TRUE(press_only(LaunchApp{"  Safari\u3000"}));
  EXPECT_EQ(tools_.calls().back().args, (Args{"-a", "Safari"}));
  EXPECT_TRUE(press_only(LaunchApp{"/Applications/My App.app"}));
  EXPECT_EQ(tools_.calls().back().args, (Args{"-a", "/Applications/My App.app"}));
  EXPECT_EQ(press_only(LaunchApp{" \u3000\t\u3000"}).error(), "アプリが選ばれていません");
  // Only the two valid names reached open; the blank one was refused first.
  EXPECT_EQ(tools_.calls().size(), 2u);

  // Installing open again replaces the fixture's version. The failing tool's error text becomes
  // the status, without its final newline.
  tools_.install("open", {.err = "Unable to find application named 'Nope'\n", .ending = "exit 1"});
  EXPECT_EQ(press_only(LaunchApp{"Nope"}).error(), "Unable to find application named 'Nope'");
}

TEST_F(RunButton, TypeTextPastesThroughTheClipboardAndRestoresItLater) {
  // The byte 0xff is not valid UTF-8, so a clipboard passed through a text conversion would come
  // back changed.
  tools_.install("pbpaste", {.out = "old clip\xff\n"});
  EXPECT_TRUE(press_only(TypeText{"héllo\n"}));
  // The fourth call is the restore, which run_button does not wait for.
  ASSERT_TRUE(tools_.wait_for_calls(4));
  auto calls = tools_.calls();
  ASSERT_EQ(tools_.names(), (Names{"pbpaste", "pbcopy", "osascript", "pbcopy"}));
  EXPECT_EQ(calls[0].args, Args{});
  EXPECT_EQ(calls[1].input, "héllo\n");
  EXPECT_EQ(calls[2].args, (Args{"-e", std::string(PASTE_SCRIPT)}));
  EXPECT_EQ(calls[3].input, "old clip\xff\n");  // raw bytes back
  // Measured from the end of the paste script to the start of the restore. Putting the old content
  // back too early could let the paste pick it up instead of the typed text.
  EXPECT_GE(ms(calls[3].start_ns - calls[2].end_ns), CLIPBOARD_RESTORE_DELAY.count());
}

TEST_F(RunButton, TypeTextSavesWhateverPbpasteGave) {
  const struct {
    std::optional<ToolBehaviour> pbpaste;  // none: missing from PATH
    std::optional<std::string> restored;   // none: no restore
  } cases[] = {
      {ToolBehaviour{.out = "kept", .ending = "exit 1"}, "kept"},  // exit status not looked at
      {ToolBehaviour{}, ""},                                       // empty clipboard saved
      {std::nullopt, std::nullopt},                                // nothing saved, no error
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restored.value_or("(no restore)"));
    // Removed first in each case, so that the case without a behaviour really finds no pbpaste.
    std::filesystem::remove(tools_.dir / "pbpaste");
    if (c.pbpaste)
      tools_.install("pbpaste", *c.pbpaste);
    const auto before = tools_.calls().size();
    EXPECT_TRUE(press_only(TypeText{" "}));  // a blank is typed, not trimmed
    if (c.restored) {
      // Four calls make up a full press: pbpaste, pbcopy, osascript and the restoring pbcopy. The
      // typed text is thus the input of the second, at before + 1.
      ASSERT_TRUE(tools_.wait_for_calls(before + 4));
      EXPECT_EQ(tools_.calls()[before + 1].input, " ");
      EXPECT_EQ(tools_.calls().back().input, *c.restored);
    } else {
      // An absent call cannot be waited for, so the test sleeps past the moment when a restore
      // would have started, with 400 ms to spare.
      std::this_thread::sleep_for(CLIPBOARD_RESTORE_DELAY + 400ms);
      auto names = tools_.names();
      // A tool missing from PATH leaves no log entry, so the list begins with pbcopy.
      EXPECT_EQ(Names(names.begin() + static_cast<std::ptrdiff_t>(before), names.end()),
                (Names{"pbcopy", "osascript"}));
    }
  }
}

TEST_F(RunButton, TypeTextFailures) {
  EXPECT_EQ(press_only(TypeText{""}).error(), "入力する文字が入っていません");
  EXPECT_TRUE(tools_.calls().empty());  // the clipboard is not touched

  // A failed paste still puts the old clipboard back.
  tools_.install("pbpaste", {.out = "old"});
  // The -1743 in the error text is what turns this failure into PERMISSION_ERROR.
  tools_.install("osascript", {.err = "execution error: (-1743)", .ending = "exit 1"});
  EXPECT_EQ(press_only(TypeText{"t"}).error(), PERMISSION_ERROR);
  ASSERT_TRUE(tools_.wait_for_calls(4));
  EXPECT_EQ(tools_.calls().back().input, "old");

  // A failed clipboard write pastes nothing and restores nothing.
  tools_.install("pbcopy", {.read_input = false});
  // The fake does not read its input, and a million bytes do not fit in a pipe, so the write
  // itself fails.
  EXPECT_EQ(press_only(TypeText{std::string(1000000, 'z')}).error(), "Broken pipe (os error 32)");
  std::this_thread::sleep_for(CLIPBOARD_RESTORE_DELAY + 400ms);
  auto names = tools_.names();
  // Skips the four calls of the previous press. pbcopy is still listed because it did start; no
  // paste and no second pbcopy follow it.
  EXPECT_EQ(Names(names.begin() + 4, names.end()), (Names{"pbpaste", "pbcopy"}));
}

TEST_F(RunButton, HidesAroundKeysWhileTheWindowHasFocus) {
  app_->window->focused = true;
  // A bad key is noticed only after the hide, so the application must be shown again on that path
  // too. For typed text the show comes before the clipboard restore, which runs on its own delay.
  const struct {
    Action action;
    Names names;
    std::string error;
  } cases[] = {
      {Hotkey{{"cmd", "k"}}, {"hide_app", "osascript", "show_app"}, ""},
      {Hotkey{{"nope"}}, {"hide_app", "show_app"}, "知らないキーです: nope"},  // shown again
      {TypeText{"t"}, {"hide_app", "pbpaste", "pbcopy", "osascript", "show_app", "pbcopy"}, ""},
      {Open{"/x"}, {"open"}, ""},  // never hides
      {LaunchApp{"A"}, {"open"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.back());
    const auto before = tools_.calls().size();
    Status status = press_only(c.action);
    EXPECT_EQ(status ? "" : status.error(), c.error);
    // The restoring pbcopy can arrive after the press has returned, so the log is read only once
    // it holds the expected number of calls.
    ASSERT_TRUE(tools_.wait_for_calls(before + c.names.size()));
    auto calls = tools_.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    Names names;
    for (const auto& call : calls)
      names.push_back(call.name);
    ASSERT_EQ(names, c.names);
    if (names[0] != "hide_app")
      continue;
    // The pauses: before the first tool (or the show) and before the show.
    const auto show = std::find(names.begin(), names.end(), "show_app") - names.begin();
    // For the unknown key, show_app is itself calls[1], so both checks measure the same gap and it
    // must cover both delays. For typed text the show is at index 4, and the second check starts
    // from the end of osascript at index 3.
    EXPECT_GE(ms(calls[1].start_ns - calls[0].end_ns), HIDE_SETTLE_DELAY.count());
    EXPECT_GE(ms(calls[show].start_ns - calls[show - 1].end_ns), RESHOW_DELAY.count());
  }
}

TEST_F(RunButton, KeepsTheApplicationAsItIsWithoutAFocusedWindow) {
  const struct {
    const char* why;
    bool window;
    bool focused;
    std::string focus_error;
  } cases[] = {
      {"not focused", true, false, ""},
      {"no window", false, true, ""},
      {"failed query", true, true, "no answer"},  // a failure is not reported
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    app_->window = c.window ? std::make_shared<fakes::FakeWindow>() : nullptr;
    if (app_->window) {
      app_->window->focused = c.focused;
      app_->window->focus_error = c.focus_error;
    }
    const auto before = tools_.calls().size();
    EXPECT_TRUE(press_only(Hotkey{{"a"}}));
    // Exactly one new call means neither hide_app nor show_app was made, since they would be in
    // this log too.
    EXPECT_EQ(tools_.calls().size(), before + 1);
    EXPECT_EQ(tools_.calls().back().name, "osascript");
  }
}

TEST_F(RunButton, PressesRunSideBySideWithoutHoldingTheBoardLock) {
  // The fake marks its start with a file named after its argument, then waits for release. It
  // gives up after 3000 rounds of 10 ms, at least 30 s, which is longer than the 20 s the test
  // waits for both starts.
  tools_.install("open", {.before = "touch \"$D/started.$1\"; n=0;"
                                    "while [ ! -e \"$D/release\" ] && [ $n -lt 3000 ];"
                                    " do sleep 0.01; n=$((n+1)); done"});
  set_pages({page("p", {button("one", Open{"one"}), button("two", Open{"two"})})});
  auto one = std::async(std::launch::async, [&] { return run_button(app_, "one"); });
  auto two = std::async(std::launch::async, [&] { return run_button(app_, "two"); });

  // Both tools are running at once, and the board is free meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Neither script can finish before release exists, so both files appear only if the second press
  // does not wait for the first.
  while (!std::filesystem::exists(tools_.dir / "started.one") ||
         !std::filesystem::exists(tools_.dir / "started.two")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  // try_lock does not block: it succeeds only if neither press holds the mutex while its tool
  // runs.
  EXPECT_TRUE(state_->current_config_mutex.try_lock());
  state_->current_config_mutex.unlock();
  // Ends both scripts; the results are collected only after this, since get() would otherwise wait
  // for their own time limit.
  std::ofstream(tools_.dir / "release");

  EXPECT_TRUE(one.get());
  EXPECT_TRUE(two.get());
}

}  // namespace
}  // namespace vantorelle
