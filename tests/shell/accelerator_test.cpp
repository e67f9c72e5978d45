/*
 * Runs parse_accelerator over two tables: texts it must accept, each compared with a whole
 * expected Accelerator, and texts it must refuse, each compared with the exact error text. The
 * rows share no state, and the traced text tells which row failed.
 */
#include "shell/accelerator.hpp"

#include <gtest/gtest.h>

namespace vantorelle::shell {
namespace {

// CommandOrControl sets control and leaves super alone, and the order of modifiers does not
// matter: "Shift+CommandOrControl+Backquote" expects control and shift, just as the first row
// does.
TEST(Accelerator, ParsesTheRecordedForm) {
  const struct {
    std::string_view text;
    Accelerator expected;
  } cases[] = {
      {"CommandOrControl+Shift+Space", {.control = true, .shift = true, .code = "Space"}},
      {"Control+Alt+KeyK", {.control = true, .alt = true, .code = "KeyK"}},
      {"Super+Digit1", {.super = true, .code = "Digit1"}},
      {"Shift+F12", {.shift = true, .code = "F12"}},
      {"CommandOrControl+NumpadEnter", {.control = true, .code = "NumpadEnter"}},
      {"Alt+ArrowUp", {.alt = true, .code = "ArrowUp"}},
      {"Shift+CommandOrControl+Backquote", {.control = true, .shift = true, .code = "Backquote"}},
      {"ctrl+shift+KeyA", {.control = true, .shift = true, .code = "KeyA"}},  // alias, any case
      {"F5", {.code = "F5"}},                                                 // key alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
  }
}

// The wording is part of the contract, so a changed message must be changed here too. An unknown
// name is quoted alone, "Hyper" from "Hyper+KeyA", while a structural error quotes the entire
// text.
TEST(Accelerator, RefusesWithAClearText) {
  const struct {
    std::string_view text;
    std::string_view error;
  } cases[] = {
      {"", "the accelerator is empty"},
      {"Shift+", "empty part in accelerator \"Shift+\""},
      {"CommandOrControl+Shift", "no key in accelerator \"CommandOrControl+Shift\""},
      {"Shift+KeyA+KeyB", "more than one key in \"Shift+KeyA+KeyB\""},
      {"Hyper+KeyA", "unknown key or modifier \"Hyper\""},
      {"Shift+F13", "unknown key or modifier \"F13\""},    // no key name beyond F12
      {"Shift+keyk", "unknown key or modifier \"keyk\""},  // codes are exact
      {"Shift+Numpad1", "unknown key or modifier \"Numpad1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
  }
}

}  // namespace
}  // namespace vantorelle::shell
