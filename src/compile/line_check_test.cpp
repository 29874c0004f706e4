/*
 * Checks CheckSourceLine against two registered sections: a table pairs each line with its stored
 * form or its first diagnostic, and the single checks after it cover a heading's name and
 * identifier and the lines that are only classified.
 */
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
};

TEST(CheckSourceLine, BodyAndHeadingLines) {
  const auto names = std::make_unique<SectionNames>();
  // Names are stored normalised, as a link's target is before it is looked up: intro finds section
  // 0, and Next  page with two spaces finds section 1.
  StoreSectionName(*names, 0, Text("INTRO"));
  StoreSectionName(*names, 1, Text("NEXT PAGE"));
  const std::vector<Row> rows = {
      {"plain text", "plain text", ""},
      {"see \\<Next  page> here", "see \\<1 Next  page> here", ""},
      {"\\[back\\=intro]", "\\[0 back]", ""},
      {"\\<dummy>", "\\<32767 dummy>", ""},
      {"\\(1,2)colour\\{65*2}", "\\(1,2)colour\\{65*2}", ""},
      // Pass 1 finds the fault of the escape; pass 2 the undefined target.
      {"bad \\(99)", "", "Foreground palette number > 15", 0},
      {"to \\<nowhere>", "", "'NOWHERE' undefined", 0},
      {"\\section  Intro", "\\section  Intro", ""},
      {"\\section Other\\'7'", "\\section Other", ""},  // pass 2 drops the identifier
      {"\\section", "", "Missing section name", 9},
      {"\\section " + std::string(81, 'x'), "", "Section name too long", 91},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Line);
    const LineCheck check = CheckSourceLine(r.Line, *names, 1);
    if (r.Message.empty()) {
      // The streamed message is evaluated only when the expectation fails, and then First holds a
      // value.
      EXPECT_FALSE(check.First.has_value()) << check.First->Message.Str();
      EXPECT_EQ(check.Stored.Str(), r.Stored);
    } else {
      ASSERT_TRUE(check.First.has_value());
      EXPECT_EQ(check.First->Message.Str(), r.Message);
      // A Column of 0 leaves the column unchecked. The name that is too long expects 91: 9
      // characters before it, 81 of its own, then the position after them.
      if (r.Column != 0) {
        EXPECT_EQ(check.First->Column, r.Column);
      }
      EXPECT_EQ(check.First->Kind, DiagnosticKind::kLocated);
    }
  }
  const LineCheck heading = CheckSourceLine("\\section Other\\'7'", *names, 1);
  EXPECT_TRUE(heading.Heading);
  EXPECT_EQ(heading.Name.Str(), "OTHER");
  EXPECT_EQ(heading.Identifier, 7);
  // Lines that are neither headings nor body lines are only classified.
  EXPECT_EQ(CheckSourceLine("\\* a comment \\(99)", *names, 1).Kind, LineKind::kComment);
  // A directive other than \section returns before either pass runs, so it can raise no
  // diagnostic.
  const LineCheck area = CheckSourceLine("\\area 1", *names, 1);
  EXPECT_FALSE(area.Heading);
  EXPECT_FALSE(area.First.has_value());
}

}  // namespace
}  // namespace helpc
