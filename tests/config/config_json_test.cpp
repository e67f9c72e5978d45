/*
 * Pins the exact text of both JSON writers and checks that their output reads back to an equal
 * board. config_to_json writes a board directly in a fixed field order, compact or indented, while
 * config_to_value builds a JSON value that json_to_text prints with sorted keys. Escaping and null
 * actions are checked on both roads, because a difference between them would give one board two
 * meanings. Comparisons are on bytes, so a change in spacing or key order fails here.
 */
#include "config/config_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "config/default_config.hpp"

namespace vantorelle {
namespace {

// default_config draws a random code, so a fixed one is put in before comparing with literal text.
Config default_board_with_code(std::string code) {
  Config config = default_config();
  config.settings.remote.code = std::move(code);
  return config;
}

TEST(ConfigJson, DefaultBoardInBothKeyOrders) {
  // The leading zero must survive, which it does only while the code is written as a string.
  const Config config = default_board_with_code("012345");
  EXPECT_EQ(
      config_to_json(config, false),
      R"({"version":1,"grid":{"rows":3,"cols":5},"pages":[{"id":"page-main","name":"メイン",)"
      R"("buttons":[{"id":"sample-screenshot","row":0,"col":0,"label":"スクショ","icon":"camera",)"
      R"("color":"solid","action":{"type":"hotkey","keys":["cmd","shift","4"]}},)"
      R"({"id":"sample-browser","row":0,"col":1,"label":"Safari","icon":"compass",)"
      R"("color":"muted","action":{"type":"launchApp","app":"Safari"}},)"
      R"({"id":"sample-text","row":0,"col":2,"label":"あいさつ","icon":"type",)"
      R"("color":"outline","action":{"type":"typeText","text":"お疲れさまです。"}}]}],)"
      R"("settings":{"toggleHotkey":"CommandOrControl+Shift+Space","alwaysOnTop":true,)"
      R"("theme":"system","remote":{"enabled":false,"code":"012345"}}})");
  // nlohmann::json keeps object keys sorted by default, so "cols" comes before "rows" and
  // "version" moves from first to last.
  EXPECT_EQ(
      json_to_text(config_to_value(config)),
      R"({"grid":{"cols":5,"rows":3},"pages":[{"buttons":[{"action":{"keys":["cmd","shift",)"
      R"("4"],"type":"hotkey"},"col":0,"color":"solid","icon":"camera","id":"sample-screenshot",)"
      R"("label":"スクショ","row":0},{"action":{"app":"Safari","type":"launchApp"},"col":1,)"
      R"("color":"muted","icon":"compass","id":"sample-browser","label":"Safari","row":0},)"
      R"({"action":{"text":"お疲れさまです。","type":"typeText"},"col":2,"color":"outline",)"
      R"("icon":"type","id":"sample-text","label":"あいさつ","row":0}],"id":"page-main",)"
      R"("name":"メイン"}],"settings":{"alwaysOnTop":true,"remote":{"code":"012345",)"
      R"("enabled":false},"theme":"system","toggleHotkey":"CommandOrControl+Shift+Space"},)"
      R"("version":1})");
}

TEST(ConfigJson, PrettyFileForm) {
  Config config;
  config.version = 1;
  config.grid = {2, 3};
  Page empty_page{"p2", "空", {}};
  Page page{"p1", "one", {}};
  // The two buttons separate no action from an empty one: b has none and gives null, while h has a
  // hotkey without keys and gives an object with an empty array.
  page.buttons.push_back(Button{"b", 0, 1, "", "", "solid", std::nullopt});
  page.buttons.push_back(Button{"h", 1, 0, "", "", "muted", Hotkey{}});
  config.pages = {page, empty_page};
  config.settings = {"", false, "dark", {true, "999999"}};
  EXPECT_EQ(config_to_json(config, true), R"({
  "version": 1,
  "grid": {
    "rows": 2,
    "cols": 3
  },
  "pages": [
    {
      "id": "p1",
      "name": "one",
      "buttons": [
        {
          "id": "b",
          "row": 0,
          "col": 1,
          "label": "",
          "icon": "",
          "color": "solid",
          "action": null
        },
        {
          "id": "h",
          "row": 1,
          "col": 0,
          "label": "",
          "icon": "",
          "color": "muted",
          "action": {
            "type": "hotkey",
            "keys": []
          }
        }
      ]
    },
    {
      "id": "p2",
      "name": "空",
      "buttons": []
    }
  ],
  "settings": {
    "toggleHotkey": "",
    "alwaysOnTop": false,
    "theme": "dark",
    "remote": {
      "enabled": true,
      "code": "999999"
    }
  }
})");
  Config no_pages = config;
  no_pages.pages.clear();
  // An empty list stays on one line even in the indented form; the newline and two spaces in the
  // pattern tie the match to the top level.
  EXPECT_NE(config_to_json(no_pages, true).find("\n  \"pages\": [],\n"), std::string::npos);
}

TEST(ConfigJson, EscapesOnlyWhatJsonRequires) {
  // The case with \0 gives its length, since a plain literal would end at the first zero byte. Its
  // three bytes become eighteen characters of escapes between the quotes.
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")"},        // quotation mark and reverse solidus
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},  // the five short escapes
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},  // lower-case hex
      {"\x0b\x1b", R"("\u000b\u001b")"},  // other controls, also hex letters
      {"/\x7f", "\"/\x7f\""},             // solidus and DEL stand as themselves
      {"スクショ", "\"スクショ\""},       // UTF-8 as is
      {"\xff", "\"\xEF\xBF\xBD\""},       // ill-formed bytes become U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(json_to_text(nlohmann::json(std::string(c.text))), c.written);
    Config config;
    // The theme merely carries the text through the board writer; any string is accepted there
    // when writing.
    config.settings.theme = std::string(c.text);
    // The key is part of the pattern, so a match elsewhere in the board cannot satisfy it.
    EXPECT_NE(config_to_json(config, true).find("\"theme\": " + std::string(c.written)),
              std::string::npos);
  }
}

TEST(ConfigJson, ButtonWithoutActionIsWrittenWithNull) {
  Button button{"b", 0, 0, "", "", "", std::nullopt};
  EXPECT_TRUE(action_to_value(button.action).is_null());
  // The target is written as given, with the tilde unexpanded.
  EXPECT_EQ(json_to_text(action_to_value(Open{"~/x"})), R"({"target":"~/x","type":"open"})");
  Config config;
  config.pages.push_back(Page{"p", "", {button}});
  // Both roads must write the key with null; leaving the key out would fail here.
  EXPECT_NE(json_to_text(config_to_value(config)).find(R"("action":null)"), std::string::npos);
  EXPECT_NE(config_to_json(config, false).find(R"("action":null)"), std::string::npos);
}

TEST(ConfigJson, WrittenBoardsReadBackEqual) {
  Config config = default_config();
  // 4294967295 is the largest 32-bit unsigned value and would turn negative on a detour through a
  // signed int. Row and column both lie outside the 3 by 5 grid, so reading must not clamp or
  // refuse them. The label adds a newline and a control character, which have to survive escaping
  // and parsing.
  config.pages[0].buttons.push_back(Button{"x", 4294967295u, 7, "a\nb\x01", "", "", Open{"/"}});
  for (bool pretty : {false, true}) {
    // Spacing must make no difference to the reader, so both forms have to give the same board.
    Result<Config> text_road = config_from_json(config_to_json(config, pretty));
    ASSERT_TRUE(text_road) << text_road.error();
    EXPECT_EQ(*text_road, config);
  }
  Result<Config> value_road = config_from_value(config_to_value(config));
  ASSERT_TRUE(value_road) << value_road.error();
  EXPECT_EQ(*value_road, config);
}

TEST(ConfigJson, WritesAnyValueCompactly) {
  // A braced list of pairs that start with a string becomes an object; the list under "b" does not
  // fit that pattern and becomes an array. "b" is given first but printed second, because keys are
  // sorted.
  const nlohmann::json value = {{"b", {1, -2, true, nullptr}}, {"a", nlohmann::json::object()}};
  EXPECT_EQ(json_to_text(value), R"({"a":{},"b":[1,-2,true,null]})");
}

}  // namespace
}  // namespace vantorelle
