/*
 * Runs a table of lines through the two position lookups and then through ScanHeading, started
 * where HeadingWordEnd says the word ends. Each heading gets a new diagnostic list and scan state,
 * so no error carries over from one case to the next.
 */
#include "scan/heading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/diagnostics.h"

namespace helpc {
namespace {

// The heading scan as the section directive, the one-line check, the
// reader's contents and decompile all take it.
TEST(ScanHeading, NameIdentifierAndChecks) {
  struct Case {
    std::string Line;
    int NameAt;          // 0: no heading
    bool Scanned, EscapeFault, Valid;
    std::string Name;
    int Identifier;
    std::string First;   // the first diagnostic, or empty
  };
  // In the first line \section takes positions 1 to 8 and two blanks follow, so the name is at 11.
  // The line with three blanks and no name is 11 long and gives 12. A\(99) has an escape fault and
  // is still valid, as Valid covers only presence and length.
  const std::vector<Case> cases = {
      {"\\section  Getting   started", 11, true, false, true, "GETTING STARTED", -1, ""},
      {"  \\section A\\'12'", 12, true, false, true, "A", 12, ""},
      {"\\sectionX", 9, true, false, true, "X", -1, ""},  // the word is a prefix
      {"\\section", 9, false, false, false, "", -1, "Missing section name"},
      {"\\section   ", 12, false, false, false, "", -1, "Missing section name"},
      {"\\section \\'3'", 10, true, false, false, "", 3, "No section name "},
      {"\\section A\\(99)", 10, true, true, true, "A", -1, "Foreground palette number > 15"},
      {"\\section " + std::string(81, 'x'), 10, true, false, false, std::string(81, 'X'), -1, "Section name too long"},
      {"\\area 1", 0, false, false, false, "", -1, ""},
      {"text", 0, false, false, false, "", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(HeadingNameAt(c.Line), c.NameAt);
    const int after = HeadingWordEnd(c.Line);
    // 0 is no position to scan from, so such a line stops here.
    if (c.NameAt == 0) {
      EXPECT_EQ(after, 0);
      continue;
    }
    DiagnosticList out(DiagnosticList::kFirst);
    ScanState s = ScanOf(c.Line, out);
    const HeadingScan h = ScanHeading(s, after);
    EXPECT_EQ(h.NameAt, c.NameAt);
    EXPECT_EQ(h.Scanned, c.Scanned);
    EXPECT_EQ(h.EscapeFault, c.EscapeFault);
    EXPECT_EQ(h.Valid, c.Valid);
    EXPECT_EQ(h.Name.Str(), c.Name);
    EXPECT_EQ(h.Identifier, c.Identifier);
    EXPECT_EQ(out.All.empty() ? std::string() : out.All[0].Message.Str(), c.First);
    EXPECT_EQ(s.ErrorSeen, !c.First.empty());
  }
}

}  // namespace
}  // namespace helpc
