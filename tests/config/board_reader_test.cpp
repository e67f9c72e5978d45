#include "config/board_reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "config/config_json.hpp"
#include "config/json_node.hpp"
#include "config/read_errors.hpp"

namespace vantorelle {
namespace {

enum class Reader { config, grid, page, button, settings, remote, action, optional_action, tag };

template <class T>
std::string error_of(const Result<T>& result) {
  return result ? "ok" : result.error();
}

/// "ok" or the error text of reading `text` with `reader`, from text or from a parsed value.
std::string outcome(Reader reader, std::string_view text, bool from_text) {
  if (from_text) {
    switch (reader) {
      case Reader::config:
        return error_of(config_from_json(text));
      case Reader::grid:
        return error_of(grid_from_json(text));
      case Reader::page:
        return error_of(page_from_json(text));
      case Reader::button:
        return error_of(button_from_json(text));
      case Reader::settings:
        return error_of(settings_from_json(text));
      case Reader::remote:
        return error_of(remote_settings_from_json(text));
      case Reader::action:
        return error_of(action_from_json(text));
      case Reader::optional_action:
        return error_of(optional_action_from_json(text));
      case Reader::tag:
        return error_of(action_tag_from_json(text));
    }
  }
  const nlohmann::json value = nlohmann::json::parse(text);
  switch (reader) {
    case Reader::config:
      return error_of(config_from_value(value));
    case Reader::grid:
      return error_of(grid_from_value(value));
    case Reader::page:
      return error_of(page_from_value(value));
    case Reader::button:
      return error_of(button_from_value(value));
    case Reader::settings:
      return error_of(settings_from_value(value));
    case Reader::remote:
      return error_of(remote_settings_from_value(value));
    case Reader::action:
      return error_of(action_from_value(value));
    case Reader::optional_action:
      return error_of(optional_action_from_content(value));
    case Reader::tag:
      return error_of(action_tag_from_content(value));
  }
  return "unreachable";
}

constexpr std::string_view SAME = "<same>";

TEST(BoardReader, MessageFormsOnBothRoads) {
  const struct {
    Reader reader;
    std::string_view text;
    std::string_view from_text;
    std::string_view from_value = SAME;
  } cases[] = {
      // Numbers are unsigned 32-bit: the top value reads, one more or a negative one does not.
      {Reader::grid, R"({"rows":4294967295,"cols":0})", "ok"},
      {Reader::grid, R"({"rows":4294967296,"cols":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {Reader::grid, R"({"rows":-1,"cols":0})", "invalid value: integer `-1`, expected u32"},
      // A fraction or an exponent makes a float, even when whole; shown with a decimal point.
      {Reader::grid, R"({"rows":2.0,"cols":0})",
       "invalid type: floating point `2.0`, expected u32"},
      {Reader::grid, R"({"rows":3e2,"cols":0})",
       "invalid type: floating point `300.0`, expected u32"},
      // Beyond 64 bits an integer is read as a float.
      {Reader::grid, R"({"rows":18446744073709551616,"cols":0})",
       "invalid type: floating point `18446744073709552000.0`, expected u32"},
      // Other JSON types in a number field, in the reader's words.
      {Reader::grid, R"({"rows":"x","cols":0})", R"(invalid type: string "x", expected u32)"},
      {Reader::grid, R"({"rows":true,"cols":0})", "invalid type: boolean `true`, expected u32"},
      {Reader::grid, R"({"rows":[],"cols":0})", "invalid type: sequence, expected u32"},
      {Reader::grid, R"({"rows":{},"cols":0})", "invalid type: map, expected u32"},
      {Reader::grid, R"({"rows":null,"cols":0})", "invalid type: null, expected u32"},
      // A record must be an object or an array.
      {Reader::grid, "5", "invalid type: integer `5`, expected struct Grid"},
      {Reader::config, "null", "invalid type: null, expected struct Config"},
      {Reader::config, R"("x")", R"(invalid type: string "x", expected struct Config)"},
      // Array forms: too few elements name the record's array text.
      {Reader::grid, "[3,5]", "ok"},
      {Reader::grid, "[3]", "invalid length 1, expected struct Grid with 2 elements"},
      {Reader::config, "[1]", "invalid length 1, expected struct Config with 4 elements"},
      {Reader::page, R"(["p","n"])", "invalid length 2, expected struct Page with 3 elements"},
      {Reader::settings, R"(["",true,"system"])",
       "invalid length 3, expected struct Settings with 4 elements"},
      {Reader::remote, "[true]",
       "invalid length 1, expected struct RemoteSettings with 2 elements"},
      // Too many: the text road stops at the extra element, the value road counts them.
      {Reader::grid, "[3,5,7]", "trailing characters",
       "invalid length 3, expected fewer elements in array"},
      // A button array needs all seven elements; the seventh may be null.
      {Reader::button, R"(["b",0,0,"","","solid"])",
       "invalid length 6, expected struct Button with 7 elements"},
      {Reader::button, R"(["b",0,0,"","","solid",null])", "ok"},
      // Missing fields: the first missing one in declaration order; `action` may be missing.
      {Reader::config, R"({"version":1})", "missing field `grid`"},
      {Reader::grid, R"({"cols":5})", "missing field `rows`"},
      {Reader::button, R"({"id":"b","row":0,"col":0,"label":"","icon":"","color":""})", "ok"},
      {Reader::button, R"({"id":"b","row":0,"col":0,"label":"","icon":""})",
       "missing field `color`"},
      // A record key twice: refused in text; a parsed value holds the last one only.
      {Reader::grid, R"({"rows":1,"rows":2,"cols":3})", "duplicate field `rows`", "ok"},
      // Unknown keys are skipped whatever they hold, also when repeated.
      {Reader::grid, R"({"rows":1,"x":{"y":[null]},"x":2,"cols":3})", "ok"},
      // Entries are read in the order written from text, ascending from a value.
      {Reader::grid, R"({"rows":-1,"cols":"x"})", "invalid value: integer `-1`, expected u32",
       R"(invalid type: string "x", expected u32)"},
      // Field types of texts, booleans and lists.
      {Reader::button, R"({"id":"b","row":0,"col":0,"label":null,"icon":"","color":""})",
       "invalid type: null, expected a string"},
      {Reader::remote, R"({"enabled":1,"code":"123456"})",
       "invalid type: integer `1`, expected a boolean"},
      {Reader::config, R"({"version":1,"grid":[1,1],"pages":{},"settings":["",true,"",[true,""]]})",
       "invalid type: map, expected a sequence"},
      {Reader::page, R"({"id":"p","name":"n","buttons":[5]})",
       "invalid type: integer `5`, expected struct Button"},
      // Actions: the tag wherever it stands, checked when met.
      {Reader::action, R"({"keys":["cmd"],"type":"hotkey"})", "ok"},
      {Reader::action, R"({"type":"Hotkey","keys":[]})",
       "unknown variant `Hotkey`, expected one of `hotkey`, `launchApp`, `open`, `typeText`"},
      {Reader::action, R"({"type":"open","type":"open","target":"x"})", "duplicate field `type`",
       "ok"},
      {Reader::action, R"({"type":5})", "invalid type: integer `5`, expected variant identifier"},
      {Reader::action, R"({"target":"x"})", "missing field `type`"},
      {Reader::action, R"({"type":"open"})", "missing field `target`"},
      {Reader::action, R"({"type":"open","target":"x","keys":[1]})", "ok"},
      {Reader::action, R"({"type":"hotkey","keys":"cmd"})",
       R"(invalid type: string "cmd", expected a sequence)"},
      {Reader::action, R"({"type":"hotkey","keys":["cmd",1]})",
       "invalid type: integer `1`, expected a string"},
      {Reader::action, "5", "invalid type: integer `5`, expected internally tagged enum Action"},
      {Reader::optional_action, "null", "ok"},
      {Reader::optional_action, "true",
       "invalid type: boolean `true`, expected internally tagged enum Action"},
      // Action arrays: the tag first, then exactly one field value.
      {Reader::action, R"(["open","x"])", "ok"},
      {Reader::action, R"(["open"])",
       "invalid length 0, expected struct variant Action::Open with 1 element"},
      {Reader::action, R"(["typeText"])",
       "invalid length 0, expected struct variant Action::TypeText with 1 element"},
      {Reader::action, "[]", "missing field `type`"},
      {Reader::action, R"(["open","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {Reader::tag, R"("launchApp")", "ok"},
      {Reader::tag, "null", "invalid type: null, expected variant identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(c.reader, c.text, true), c.from_text);
    EXPECT_EQ(outcome(c.reader, c.text, false), c.from_value == SAME ? c.from_text : c.from_value);
  }
}

TEST(BoardReader, ReadsArrayFormsAndActionsAsWritten) {
  EXPECT_EQ(*grid_from_json("[3,5]"), (Grid{3, 5}));
  EXPECT_EQ(*action_from_json(R"(["open","https://example.com"])"),
            Action(Open{"https://example.com"}));
  // The tag may stand last; unknown keys inside an action are dropped.
  EXPECT_EQ(*action_from_json(R"({"keys":["cmd","4"],"x":1,"type":"hotkey"})"),
            Action(Hotkey{{"cmd", "4"}}));
  EXPECT_EQ(*action_from_value(nlohmann::json::parse(R"({"type":"open","target":"t","keys":[]})")),
            Action(Open{"t"}));

  // Values built in code hold signed integers; their sign decides, not their storage.
  EXPECT_EQ(*grid_from_value(nlohmann::json{{"rows", 3}, {"cols", 5}}), (Grid{3, 5}));
  EXPECT_EQ(grid_from_value(nlohmann::json{{"rows", 3}, {"cols", -5}}).error(),
            "invalid value: integer `-5`, expected u32");

  Result<Button> without_key =
      button_from_json(R"({"id":"b","row":1,"col":2,"label":"","icon":"","color":"muted"})");
  Result<Button> with_null = button_from_json(R"(["b",1,2,"","","muted",null])");
  ASSERT_TRUE(without_key && with_null);
  EXPECT_EQ(*without_key, *with_null);
  EXPECT_FALSE(without_key->action.has_value());
}

TEST(BoardReader, ReadsUnusualBoardsAsTheyStand) {
  // No pages, zero rows, two buttons on one cell outside the grid, unknown keys everywhere.
  const std::string text = R"( {"z":1,"version":7,"grid":{"rows":0,"cols":2},
    "pages":[{"id":"p","name":"","buttons":[
      ["a",99,0,"","","",null],["a",99,0,"","","",{"type":"typeText","text":"\u3042\n"}]],
      "extra":[1,2]}],
    "settings":{"toggleHotkey":"","alwaysOnTop":false,"theme":"dark",
      "remote":{"enabled":true,"code":"000001","more":null}}}
  )";
  Result<Config> from_text = config_from_json(text);
  ASSERT_TRUE(from_text) << from_text.error();
  Result<Config> from_value = config_from_value(nlohmann::json::parse(text));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(*from_text, *from_value);
  EXPECT_EQ(from_text->version, 7u);
  EXPECT_EQ(from_text->grid.rows, 0u);
  ASSERT_EQ(from_text->pages.at(0).buttons.size(), 2u);
  EXPECT_EQ(from_text->pages[0].buttons[1].action, Action(TypeText{"あ\n"}));
  EXPECT_EQ(from_text->settings.remote.code, "000001");

  Result<Config> empty = config_from_json(
      R"({"version":1,"grid":[1,1],"pages":[],"settings":["",true,"",[false,""]]})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->pages.empty());
}

TEST(BoardReader, TextMustHoldOneValueInJsonWhiteSpace) {
  const std::string board =
      R"({"version":1,"grid":[1,1],"pages":[],"settings":["",true,"",[false,""]]})";
  const struct {
    std::string text;
    bool reads;
  } cases[] = {
      {" \t\r\n" + board + "\n\n", true},          // the four JSON white-space characters around it
      {"", false},                                 // no value at all
      {" \n\t", false},                            // white space only
      {board + " {}", false},                      // a second value behind the board
      {board + "x", false},                        // other characters behind it
      {"\xEF\xBB\xBF" + board, false},             // a byte-order mark is no white space
      {"\f" + board, false},                       // nor is a form feed
      {board.substr(0, board.size() - 1), false},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(config_from_json(c.text).has_value(), c.reads);
  }
}

TEST(BoardReader, DescribesFloatsWithADecimalPoint) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {2.0, "2.0"},
      {300.0, "300.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {-0.0, "-0.0"},
      {1e20, "100000000000000000000.0"},  // no exponent form
      {-12.25, "-12.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_with_decimal_point(c.value), c.text);
  }
}

}  // namespace
}  // namespace vantorelle

namespace vantorelle {
namespace {

TEST(JsonTextParser, StrictJsonText) {
  const std::string deep_ok = std::string(127, '[') + std::string(127, ']');
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  const struct {
    std::string text;
    std::string_view outcome;  // "ok" or the error; a syntax error names the byte, from 1
  } cases[] = {
      {R"("\ud83d\ude00\u00e9\/")", "ok"},        // surrogate pair, escaped solidus
      {R"("\ud83d")", "syntax error at byte 8"},  // half a pair
      {R"("\ude00")", "syntax error at byte 7"},
      {"\"a\tb\"", "syntax error at byte 3"},
      {R"("\x")", "syntax error at byte 3"},
      {"01", "syntax error at byte 2"},  // no leading zeros
      {"1.", "unexpected end of input"},
      {"[1,]", "syntax error at byte 4"},
      {R"({"a":1,})", "syntax error at byte 8"},
      {R"({"a" 1})", "syntax error at byte 6"},
      {"[1 2]", "syntax error at byte 4"},
      {"{1:2}", "syntax error at byte 2"},
      {"nul", "unexpected end of input"},
      {"nulx", "syntax error at byte 4"},
      {"1e400", "number out of range"},
      {"\xff", "invalid unicode code point"},
      {deep_ok, "ok"},
      {too_deep, "recursion limit exceeded"},  // no stack overflow on hostile nesting
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    Result<JsonNode> node = parse_json_text(c.text);
    EXPECT_EQ(node ? "ok" : node.error(), c.outcome);
  }
  EXPECT_EQ(parse_json_text(R"("\ud83d\ude00")")->text, "\xF0\x9F\x98\x80");

  // Numbers keep their kind: -0 is the integer zero, tiny exponents underflow to zero.
  EXPECT_EQ(*grid_from_json(R"({"rows":-0,"cols":0})"), (Grid{0, 0}));
  EXPECT_EQ(grid_from_json(R"({"rows":1e-400,"cols":0})").error(),
            "invalid type: floating point `0.0`, expected u32");
  EXPECT_EQ(grid_from_json(R"({"rows":-9223372036854775808,"cols":0})").error(),
            "invalid value: integer `-9223372036854775808`, expected u32");
}

}  // namespace
}  // namespace vantorelle
