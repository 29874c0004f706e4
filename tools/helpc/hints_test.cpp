#include "hints.h"

#include <gtest/gtest.h>

#include <string>

namespace helpc {
namespace {

TEST(JudgeLineEnds, TellsTheLineEndsByTheFirstBytes) {
  using namespace std::string_literals;
  const struct {
    std::string Head;
    LineEnds Expected;
  } cases[] = {
      {"", LineEnds::kUsual},
      {"\\section A", LineEnds::kUsual},              // no line end at all
      {"a\r\nb\r\n", LineEnds::kUsual},
      {"a\rb\r", LineEnds::kUsual},                   // CR alone ends a line too
      {"a\nb\n", LineEnds::kLfAlone},
      {"\n", LineEnds::kLfAlone},
      {"a\nb\r\n", LineEnds::kUsual},                 // a mix
      {"a\r\r\nb\r\r\n", LineEnds::kCrCrLf},
      {"a\r\r\nb\r\n", LineEnds::kUsual},             // one usual line end is enough
      {"\r\n", LineEnds::kUsual},                     // an LF after one CR at the start
      {"\r\r\n", LineEnds::kCrCrLf},
      {"a\r\r\nb\x1a\r\n\n"s, LineEnds::kCrCrLf},     // the text ends at ^Z
      {"a\nb\x1a\r\r\n"s, LineEnds::kLfAlone},
      {"\x1a\n"s, LineEnds::kUsual},
      {"a\r\r\nb\r\r", LineEnds::kCrCrLf},            // a block that ends within a line end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeLineEnds(c.Head), c.Expected) << testing::PrintToString(c.Head);
  }
}

}  // namespace
}  // namespace helpc
