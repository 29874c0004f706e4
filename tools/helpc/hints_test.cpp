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

TEST(IgnoredDirectiveHints, NamesTheLinesAsHelpcCountsThemWithinTheFirstBlock) {
  EXPECT_EQ(IgnoredDirectiveHints("\\area 1\r\n\\Area 2\r\n", "h.txt"),
            "helpc: hint: line 2 of h.txt: \\Area is no directive, so helpc ignored the line; directive words are "
            "lower case: \\area\r\n");
  // A word near no directive, a comment and a body line that starts with a
  // backslash are not directives that were meant.
  EXPECT_EQ(IgnoredDirectiveHints("\\index\r\n\\* \\secton\r\n\\(1)\\secton\r\n", "h.txt"), "");
  // A missing continuation line ends the reading, as it ends the run.
  EXPECT_EQ(IgnoredDirectiveHints("\\secton \\", "h.txt"), "");
  // A block as long as the first block may end within a line: "\\Sectio"
  // there is the start of "\\Section" or "\\sectioned" in the next block,
  // never a hint.
  const std::string tail = "\r\n\\Sectio";
  std::string head = "\\area 1\r\n";
  head.append(64 * 1024 - head.size() - tail.size(), 'x').append(tail);
  ASSERT_EQ(head.size(), 64u * 1024);
  EXPECT_EQ(IgnoredDirectiveHints(head, "h.txt"), "");
  EXPECT_NE(IgnoredDirectiveHints(head.substr(1), "h.txt"), "");  // the whole source: a hint
  EXPECT_EQ(IgnoredDirectiveHints(head, "h.txt"), "");
  // Ten lines are named, the rest counted.
  std::string many;
  for (int i = 0; i < 12; ++i) many += "\\END\r\n";
  const std::string hints = IgnoredDirectiveHints(many, "h.txt");
  EXPECT_NE(hints.find("line 10 of h.txt: \\END"), std::string::npos) << hints;
  EXPECT_EQ(hints.find("line 11 of"), std::string::npos) << hints;
  EXPECT_NE(hints.find("helpc: hint: 2 more lines of h.txt like these were ignored\r\n"), std::string::npos) << hints;
}

}  // namespace
}  // namespace helpc
