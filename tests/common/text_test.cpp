/*
 * Feeds byte strings to the UTF-8 check, the lossy decoder and the white-space trimmer, and error
 * numbers to the system error text, and compares the results with fixed expectations.
 */
#include "common/text.hpp"

#include <gtest/gtest.h>

#include "common/system_error.hpp"

namespace vantorelle {
namespace {

TEST(Utf8, ValidityFollowsTheStrictForm) {
  const struct {
    std::string_view bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"スクショ", true},
      {"\xF0\x9F\x98\x80", true},   // four-byte emoji
      {"\xC0\xAF", false},          // overlong solidus
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE3\x81", false},          // truncated
      {"\xFF", false},
  };
  for (const auto& c : cases) {
    // PrintToString escapes unprintable bytes, so the trace of a failing case stays readable for
    // malformed input.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8, LossyDecodingReplacesEachMaximalBadSubpart) {
  EXPECT_EQ(utf8_lossy("ok"), "ok");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\uFFFD"
            "b");
  // A truncated three-byte sequence is one replacement; a lone continuation byte is another.
  EXPECT_EQ(utf8_lossy("\xE3\x81"
                       "A\x80"),
            "\uFFFD"
            "A\uFFFD");
  EXPECT_EQ(utf8_lossy("\xE3\x81"
                       "x"),
            "\uFFFDx");
  // C0 can begin no valid sequence, so it and the stray AF are replaced separately: two bytes, two
  // marks.
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\uFFFD\uFFFD");
}

TEST(Trim, RemovesTheWholeWhiteSpaceSet) {
  const struct {
    std::string_view text;
    std::string_view trimmed;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u3000全角\u3000", "全角"},  // ideographic space
      {"\u00A0\u2003\u2028\u205F\u0085x\u202F", "x"},
      {"\u200Bx", "\u200Bx"},  // zero-width space is not white space
      {" \u3000 ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(SystemError, DescribesAndNumbers) {
  // A plain number and an error_code give the same form, the system's message followed by the
  // number.
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(std::error_code(13, std::generic_category())),
            "Permission denied (os error 13)");
}

}  // namespace
}  // namespace vantorelle
