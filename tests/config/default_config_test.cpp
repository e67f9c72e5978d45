/*
 * Checks pairing codes and the default board that carries one. The fixed parts of the board are
 * compared with literal values, while the code, drawn anew for each board, is checked only for its
 * form and for not being constant. The last test looks at the settings after conversion to a JSON
 * value, where key order matters to the text.
 */
#include "config/default_config.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/config_json.hpp"
#include "config/pairing_code.hpp"

namespace vantorelle {
namespace {

bool is_six_digits(const std::string& code) {
  // The length check is needed too, since an empty string contains no character outside the
  // digits.
  return code.size() == 6 && code.find_first_not_of("0123456789") == std::string::npos;
}

TEST(PairingCode, SixDigitsWithLeadingZeros) {
  const struct {
    unsigned number;
    const char* code;
  } cases[] = {{0, "000000"}, {7, "000007"}, {99999, "099999"}, {999999, "999999"}};
  for (const auto& c : cases) {
    EXPECT_EQ(format_pairing_code(c.number), c.code);
  }
  std::set<std::string> drawn;
  for (int i = 0; i < 200; ++i) {
    const std::string code = generate_pairing_code();
    ASSERT_TRUE(is_six_digits(code)) << code;
    drawn.insert(code);
  }
  // 200 draws from a million values: a repeat is rare, dozens would mean a broken generator.
  EXPECT_GT(drawn.size(), 190u);
}

TEST(DefaultConfig, SampleBoard) {
  const Config config = default_config();
  EXPECT_EQ(config.version, 1u);
  EXPECT_EQ(config.grid, (Grid{3, 5}));
  ASSERT_EQ(config.pages.size(), 1u);
  EXPECT_EQ(config.pages[0].id, "page-main");
  EXPECT_EQ(config.pages[0].name, "メイン");
  const std::vector<Button> expected = {
      {"sample-screenshot", 0, 0, "スクショ", "camera", "solid", Hotkey{{"cmd", "shift", "4"}}},
      {"sample-browser", 0, 1, "Safari", "compass", "muted", LaunchApp{"Safari"}},
      {"sample-text", 0, 2, "あいさつ", "type", "outline", TypeText{"お疲れさまです。"}},
  };
  EXPECT_EQ(config.pages[0].buttons, expected);
  EXPECT_EQ(config.settings.toggleHotkey, "CommandOrControl+Shift+Space");
  EXPECT_TRUE(config.settings.alwaysOnTop);
  EXPECT_EQ(config.settings.theme, "system");
  EXPECT_FALSE(config.settings.remote.enabled);
  EXPECT_TRUE(is_six_digits(config.settings.remote.code));

  // Each board draws its own code.
  const std::string a = default_config().settings.remote.code;
  const std::string b = default_config().settings.remote.code;
  // Fails only if all three codes agree, so a chance match between two of them does not break the
  // test.
  EXPECT_FALSE(a == config.settings.remote.code && b == a);
}

TEST(DefaultConfig, SettingsKeysInSortedOrder) {
  // Indexing a temporary is fine here because the settings are copied into a value of their own.
  const nlohmann::json settings = config_to_value(default_config())["settings"];
  std::vector<std::string> keys;
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    keys.push_back(it.key());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"alwaysOnTop", "remote", "theme", "toggleHotkey"}));
  // rfind with position 0 can match only at the start, so this asks whether "code" is the first
  // key, ahead of "enabled".
  EXPECT_EQ(json_to_text(settings["remote"]).rfind(R"({"code":)", 0), 0u);
}

}  // namespace
}  // namespace vantorelle
