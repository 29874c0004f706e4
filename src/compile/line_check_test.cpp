#include "compile/line_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace helpc {
namespace {

struct Row {
  std::string Line;
  std::string Stored;   // when the line passes
  std::string Message;  // the first diagnostic, or empty
  int Column = 0;
  int Pass = 0;         // of the first diagnostic
  std::string Links;    // "AT:SECTION ..." for each link pass 2 resolved
};

std::string LinksOf(const LineCheck& check) {
  std::string links;
  for (const ResolvedLink& l : check.Links) {
    if (!links.empty()) links += ' ';
    links += std::to_string(l.At) + ":" + std::to_string(l.Section);
  }
  return links;
}

TEST(CheckSourceLine, BodyAndHeadingLines) {
  CheckedSections sections;
  sections.Name(0, Text("INTRO"));
  sections.Name(1, Text("NEXT PAGE"));
  sections.SetLast(1);
  const std::vector<Row> rows = {
      {"plain text", "plain text", "", 0, 0, ""},
      {"see \\<Next  page> here", "see \\<1 Next  page> here", "", 0, 0, "7:1"},
      {"\\[back\\=intro]", "\\[0 back]", "", 0, 0, "3:0"},
      {"\\<dummy>", "\\<32767 dummy>", "", 0, 0, "3:32767"},
      {"\\<intro>\\<next page>", "\\<0 intro>\\<1 next page>", "", 0, 0, "3:0 13:1"},
      {"\\(1,2)colour\\{65*2}", "\\(1,2)colour\\{65*2}", "", 0, 0, ""},
      // Pass 1 finds the fault of the escape; pass 2 the undefined target,
      // and resolves the links after it all the same.
      {"bad \\(99)", "", "Foreground palette number > 15", 0, 1, ""},
      {"to \\<nowhere>\\<intro>", "", "'NOWHERE' undefined", 0, 2, "6:-1 18:0"},
      {"\\section  Intro", "\\section  Intro", "", 0, 0, ""},
      {"\\section Other\\'7'", "\\section Other", "", 0, 0, ""},  // pass 2 drops the identifier
      {"\\section", "", "Missing section name", 9, 1, ""},
      {"\\section \\'5'", "", "No section name ", 14, 1, ""},
      {"\\section " + std::string(81, 'x'), "", "Section name too long", 91, 1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Line);
    const LineCheck check = sections.Check(r.Line);
    EXPECT_EQ(LinksOf(check), r.Links);
    if (r.Message.empty()) {
      EXPECT_FALSE(check.First.has_value()) << check.First->Message.Str();
      EXPECT_EQ(check.Stored.Str(), r.Stored);
    } else {
      ASSERT_TRUE(check.First.has_value());
      EXPECT_EQ(check.First->Message.Str(), r.Message);
      if (r.Column != 0) {
        EXPECT_EQ(check.First->Column, r.Column);
      }
      EXPECT_EQ(check.First->Kind, DiagnosticKind::kLocated);
      EXPECT_EQ(check.FirstPass, r.Pass);
    }
  }
  const LineCheck heading = sections.Check("\\section Other\\'7'");
  EXPECT_TRUE(heading.Heading);
  EXPECT_EQ(heading.Name.Str(), "OTHER");
  EXPECT_EQ(heading.Identifier, 7);
  // Lines that are neither headings nor body lines are only classified.
  EXPECT_EQ(sections.Check("\\* a comment \\(99)").Kind, LineKind::kComment);
  const LineCheck area = sections.Check("\\area 1");
  EXPECT_FALSE(area.Heading);
  EXPECT_FALSE(area.First.has_value());
}

}  // namespace
}  // namespace helpc
