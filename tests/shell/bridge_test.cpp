/*
 * Checks the two ends of a bridge request and the origin test. parse_bridge_args turns a body into
 * JSON, is_app_page decides which addresses count as the front end, and Reply turns a command's
 * outcome into a BridgeAnswer with a status and a JSON body. The Reply tests collect answers in a
 * Recorded, and let the Reply go out of scope before they count, because its end can itself
 * produce an answer.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/json_text.hpp"
#include "shell/dispatcher.hpp"

namespace vantorelle::shell {
namespace {

TEST(BridgeArgs, ParsesTheBody) {
  const struct {
    const char* body;
    const char* args;  // compact text of the parsed value, or null for an error
  } cases[] = {
      {"", "{}"},  // JSON.stringify(undefined) sends no body
      {" \n", "{}"},
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},  // keys ascending
      {R"({"a":1,"a":2})", R"({"a":2})"},        // a repeated key keeps its last value
      {R"({"x":{"z":1,"y":[2]}})", R"({"x":{"y":[2],"z":1}})"},
      {"null", "null"},
      {R"({"a":)", nullptr},            // cut short
      {R"({"a":1} {"b":2})", nullptr},  // two values
      {"{\"a\":\"\xff\"}", nullptr},    // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto args = parse_bridge_args(c.body);
    // A null in the table marks a refused body, and each refusal gives the same fixed text,
    // whatever is wrong with the JSON.
    if (c.args == nullptr) {
      ASSERT_FALSE(args);
      EXPECT_EQ(args.error(), "the arguments are not valid JSON");
    } else {
      ASSERT_TRUE(args) << args.error();
      // Comparing the compact text rather than the parsed value also pins the key order.
      EXPECT_EQ(json_to_text(*args), c.args);
    }
  }
}

TEST(BridgeOrigin, OnlyTheEmbeddedFrontEnd) {
  EXPECT_TRUE(is_app_page("app://localhost/index.html"));
  EXPECT_TRUE(is_app_page("app://localhost/"));
  EXPECT_FALSE(is_app_page("app://localhost.evil/index.html"));
  EXPECT_FALSE(is_app_page("app://localhost"));
  EXPECT_FALSE(is_app_page("http://localhost/index.html"));
  EXPECT_FALSE(is_app_page("about:blank"));
}

// Sink for the answers of one Reply. The vector has no lock, so the threaded test relies on Reply
// calling the sink at most once.
struct Recorded {
  std::vector<BridgeAnswer> answers;
  Reply reply() {
    // The callback keeps a pointer to this Recorded, which must therefore outlive the Reply and
    // its copies.
    return Reply([this](BridgeAnswer a) { answers.push_back(std::move(a)); });
  }
};

TEST(Reply, AnswersOnceWithStatusAndJsonBody) {
  const struct {
    std::function<void(const Reply&)> answer;
    int status;
    const char* body;
  } cases[] = {
      {[](const Reply& r) {
         r(nlohmann::json{{"ok", true}});
       },
       200, R"({"ok":true})"},
      {[](const Reply& r) { r(nlohmann::json()); }, 200, "null"},
      {[](const Reply& r) { r(make_error("ボタンが見つかりません")); }, 500,
       R"("ボタンが見つかりません")"},  // error text as a JSON string
      {[](const Reply& r) { r.with_text(std::string(R"({"z":1,"a":2})")); }, 200,
       R"({"z":1,"a":2})"},  // caller's own key order
      {[](const Reply& r) { r.fail(404, "command x not found"); }, 404, R"("command x not found")"},
  };
  for (const auto& c : cases) {
    Recorded recorded;
    {
      // The block ends the Reply before the count below, so an extra answer sent on destruction
      // would show up as a second entry.
      auto reply = recorded.reply();
      c.answer(reply);
      EXPECT_TRUE(reply.answered());
      reply(nlohmann::json("second"));  // ignored
    }
    ASSERT_EQ(recorded.answers.size(), 1u);
    EXPECT_EQ(recorded.answers[0].status, c.status);
    EXPECT_EQ(recorded.answers[0].body, c.body);
  }
}

TEST(Reply, CountsOnceAcrossThreads) {
  Recorded recorded;
  {
    auto reply = recorded.reply();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Each thread holds its own copy of the Reply, so the answered state has to be shared
      // between copies. Any of the eight values may win; only the count is checked.
      threads.emplace_back([reply, i] { reply(nlohmann::json(i)); });
    }
    for (auto& t : threads) {
      t.join();
    }
  }
  EXPECT_EQ(recorded.answers.size(), 1u);
}

TEST(Reply, DroppedWithoutAnswerFailsTheRequest) {
  Recorded recorded;
  { auto reply = recorded.reply(); }
  ASSERT_EQ(recorded.answers.size(), 1u);
  EXPECT_EQ(recorded.answers[0].status, 500);
  EXPECT_EQ(recorded.answers[0].body, R"("the command ended without an answer")");
}

}  // namespace
}  // namespace vantorelle::shell
