#include "server/client_message.hpp"

#include <gtest/gtest.h>

namespace vantorelle::server {
namespace {

TEST(ParseClientMessage, ReadsTheThreeKinds) {
  const struct {
    std::string_view text;
    ClientMessage expected;
  } cases[] = {
      {R"({"type":"hello","code":"123456"})", Hello{"123456"}},
      {R"({"code":" 12 ","type":"hello"})",
       Hello{" 12 "}},  // type after the field; code kept as sent
      {R"({"type":"run","buttonId":"b1","code":5})",
       server::Run{"b1"}},                        // another kind's field is ignored
      {R"({"type":"ping","x":1})", Ping{}},       // unknown keys are ignored
      {" \n\t{\"type\":\"ping\"}\r\n ", Ping{}},  // white space around the object
      {R"({"type":"ping","type2":{"type":1,"a":[[{}]]}})",
       Ping{}},                                          // nested keys are not top level
      {R"({"type":"ping","code":1,"code":2})", Ping{}},  // repeats of ignored keys are fine
      {R"({"type":"hello","code":"\u00e9\ud83d\ude00"})", Hello{"é😀"}},  // escapes decoded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_client_message(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(ParseClientMessage, RefusesWhatBreaksARule) {
  const std::string_view cases[] = {
      R"({"type":"hello","code":123456})",          // code not a string
      R"({"type":"run","buttonId":null})",          // buttonId null
      R"({"type":"hello"})",                        // field missing
      R"({"type":"Ping"})",                         // kind names match case exactly
      R"({"type":"pong"})",                         // not a client kind
      R"({"code":"1"})",                            // no type
      R"({"type":1})",                              // type not a string
      R"({"type":"ping","type":"ping"})",           // type twice
      R"({"type":"hello","code":"1","code":"1"})",  // the kind's field twice
      R"({"type":"run","buttonId":"a","buttonId":"b"})",
      R"({"type":"ping"} {})",  // something after the object
      R"({"type":"ping"}x)",
      R"(["type","ping"])",  // not an object
      R"("ping")",
      R"({"type":"ping")",  // truncated
      "",
      "\xff",                                    // not UTF-8
      "{\"type\":\"hello\",\"code\":\"\xc3\"}",  // invalid UTF-8 inside a string
      R"({"type":"hello","code":"\ud800"})",     // lone surrogate
  };
  for (auto text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_client_message(text).has_value());
  }
}

TEST(ParseClientMessage, DeepNestingInIgnoredValuesCostsNoRecursion) {
  std::string text =
      R"({"type":"ping","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_EQ(parse_client_message(text), ClientMessage(Ping{}));
}

}  // namespace
}  // namespace vantorelle::server
