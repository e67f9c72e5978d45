/*
 * Tests `read_key_script` mostly by round trip: `key_script` turns key names into a script, and
 * reading that script must give back the expected key code and modifiers. Scripts that are fixed
 * or built by hand from `KEY_SCRIPT_PREFIX` cover the paste case and a refused key code.
 */
#include "key_script_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "actions/key_script.hpp"

namespace vantorelle::tools {
namespace {

using enum Modifier;

TEST(ReadKeyScript, ReadsEveryScriptTheProgramWrites) {
  // The program's own writer, so the two cannot drift apart.
  const struct {
    // The key may stand anywhere among the modifiers: "k", "ctrl", "alt" still gives code 40 with
    // control and alt.
    std::vector<std::string> keys;
    KeyStroke stroke;
  } cases[] = {
      {{"space"}, {49, {}}},
      {{"cmd", "shift", "k"}, {40, {super, shift}}},
      {{"k", "ctrl", "alt"}, {40, {control, alt}}},
      {{"option", "control", "shift", "cmd", "f12"}, {111, {alt, control, shift, super}}},
      // Repeats are held once, in the place of their first mention.
      {{"cmd", "ctrl", "cmd", "control", "z"}, {6, {super, control}}},
  };
  for (const auto& c : cases) {
    // The last name differs in every row, so it is enough to identify a failing one.
    SCOPED_TRACE(c.keys.back());
    const auto script = key_script(c.keys);
    ASSERT_TRUE(script);
    const auto stroke = read_key_script(*script);
    ASSERT_TRUE(stroke) << stroke.error();
    EXPECT_EQ(*stroke, c.stroke);
  }
  // Walking the table itself means a key added to `KEY_CODES` is tested without a new row above.
  for (const auto& [name, code] : KEY_CODES) {
    SCOPED_TRACE(name);
    const auto stroke = read_key_script(*key_script({std::string(name)}));
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->key_code, code);
  }
}

TEST(ReadKeyScript, ThePasteScriptIsControlV) {
  const auto stroke = read_key_script(PASTE_SCRIPT);
  ASSERT_TRUE(stroke);
  EXPECT_EQ(*stroke, (KeyStroke{9, {control}}));
  // Command-V written any other way is an ordinary Super-V.
  EXPECT_EQ(
      *read_key_script(std::string(KEY_SCRIPT_PREFIX) + "9 using {command down, command down}"),
      (KeyStroke{9, {super}}));
}

TEST(ReadKeyScript, AKeyCodeNoKeyHasIsNamed) {
  // The modifier part is well formed, so the refusal comes from the code 52.
  const auto stroke = read_key_script(std::string(KEY_SCRIPT_PREFIX) + "52 using {shift down}");
  ASSERT_FALSE(stroke);
  EXPECT_EQ(stroke.error(), "no key has the key code 52");
}

}  // namespace
}  // namespace vantorelle::tools
