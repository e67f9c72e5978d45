/*
 * Checks how an offered pairing code is judged against the state's stored code, its remote switch
 * and its list of recent failures. The tests pass the time in as offsets from one start point, so
 * a minute's wait needs no sleeping. Failures stay in the shared state from one check to the next,
 * so the order of calls within a test decides the answers.
 */
#include "server/pairing.hpp"

#include <gtest/gtest.h>

namespace vantorelle::server {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* WRONG = "ペアリングコードが違います";
constexpr const char* TOO_MANY = "失敗が続いたため、1 分ほど待ってからやり直してください";
constexpr const char* SWITCHED_OFF = "Mac 側で「iPhone から操作」がオフになっています";

struct Pairing : ::testing::Test {
  Pairing() : state("/nonexistent", board(true, "123456")) {}

  static Config board(bool enabled, std::string code) {
    Config c;
    c.settings.remote = {enabled, std::move(code)};
    return c;
  }
  // Folds success and the refusal's text into one string, so a single comparison covers both
  // outcomes.
  std::string check(std::string_view code, Clock::time_point at) {
    auto s = check_pairing(state, code, at);
    return s ? "accepted" : s.error();
  }

  AppState state;
  Clock::time_point t0 = Clock::now();
};

TEST_F(Pairing, TrimsTheOfferedCodeOnlyWithUnicodeWhiteSpace) {
  const struct {
    std::string_view offered;
    std::string_view answer;
  } cases[] = {
      {"123456", "accepted"},
      {" 123456\n", "accepted"},     // leading space, trailing line feed
      {"123456\u3000", "accepted"},  // ideographic space
      {"\u00a0\t123456\u2029", "accepted"},
      {"123 456", WRONG},       // inner white space stays
      {"123456\u200b", WRONG},  // zero width space is not White_Space
      {"12345", WRONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    // Rows share one state, and five recorded failures would turn later answers into TOO_MANY.
    state.pairing_failures.clear();
    EXPECT_EQ(check(c.offered, t0), c.answer);
  }
}

TEST_F(Pairing, StoredCodeIsNotTrimmed) {
  state.current_config = board(true, " 123456");
  // The offered code is trimmed to "123456", which no longer equals the stored " 123456".
  EXPECT_EQ(check(" 123456", t0), WRONG);
  EXPECT_EQ(check("123456", t0), WRONG);
}

TEST_F(Pairing, FourWrongThenRightIsAcceptedAndClearsNothing) {
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(check("000000", t0 + seconds(i)), WRONG);
  EXPECT_EQ(check("123456", t0 + seconds(5)), "accepted");
  // The four failures still count after a success.
  EXPECT_EQ(state.pairing_failures.size(), 4u);
}

TEST_F(Pairing, FiveWrongCodesBlockEveryHelloForAMinute) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(check("000000", t0 + seconds(i)), WRONG);
  // Even the right code, and nothing more is recorded.
  EXPECT_EQ(check("123456", t0 + seconds(10)), TOO_MANY);
  EXPECT_EQ(state.pairing_failures.size(), 5u);
  // The count is tested before the switch.
  state.current_config.settings.remote.enabled = false;
  EXPECT_EQ(check("123456", t0 + seconds(59)), TOO_MANY);
  state.current_config.settings.remote.enabled = true;

  // The oldest turns 60 seconds old: one more code is judged; a wrong one starts the wait over.
  EXPECT_EQ(check("000000", t0 + seconds(60)), WRONG);
  // The failure from t0 dropped out and the new one took its place.
  EXPECT_EQ(state.pairing_failures.size(), 5u);
  EXPECT_EQ(check("123456", t0 + seconds(60)), TOO_MANY);
  // The failure from second 1 has now expired too, leaving those from 2, 3, 4 and 60: four, one
  // below the limit.
  EXPECT_EQ(check("123456", t0 + seconds(61)), "accepted");
}

TEST_F(Pairing, SwitchedOffRefusesEvenTheRightCodeAndRecordsNothing) {
  state.current_config.settings.remote.enabled = false;
  EXPECT_EQ(check("123456", t0), SWITCHED_OFF);
  EXPECT_EQ(check("000000", t0), SWITCHED_OFF);
  EXPECT_TRUE(state.pairing_failures.empty());
}

}  // namespace
}  // namespace vantorelle::server
