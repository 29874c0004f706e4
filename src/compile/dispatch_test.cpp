#include "compile/dispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compile/area.h"
#include "compile/registry.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/file_system.h"
#include "scan/scan_fixture_test.h"

namespace helpc {
namespace {

using namespace scantest;

enum class Kind {
  kBody,     // handed to the body scan: stored in pass 2
  kNothing,  // a comment, or a directive word that matches none: no effect at all
  kArea,     // \area: acts in pass 1
  kSection,  // \section: registers in pass 1, heads the buffer in pass 2
  kEnd,      // \end: ends the pass, in both passes
};

struct ClassRow {
  std::string Line;
  Kind Handler;
  std::string Name = "";   // kSection: the name registered
  int Area = 0;            // kArea: CurrentArea after pass 1
  Diags Diagnostics = {};  // pass 1
  int Open = 0;            // the area open before the line
};

// Each line is handed to ProcessLine in pass 1 and then in pass 2, on the
// same state, and the effect of the handler it reached is read back from the
// state.
TEST(ProcessLine, Table) {
  const std::string not_number = "\\area must be followed by a number";
  const std::vector<ClassRow> rows = {
      // Body lines.
      {"", Kind::kBody},
      {"   ", Kind::kBody},
      {"\\", Kind::kBody},
      {"   \\", Kind::kBody},
      {"x\\area 1", Kind::kBody},
      {"\t\\area 1", Kind::kBody},  // a tab is not a blank here
      {"\\1", Kind::kBody},
      {"\\ ", Kind::kBody},
      {"\\\\area 1", Kind::kBody},
      {R"(\(14,1)text)", Kind::kBody},
      {R"(\{65})", Kind::kBody},
      // Comments.
      {R"(\*)", Kind::kNothing},
      {R"(   \* note)", Kind::kNothing},
      {R"(\*\area 1)", Kind::kNothing},
      {R"(\*\section Intro)", Kind::kNothing},
      // Directive words are lower case and matched as prefixes.
      {R"(\Area 1)", Kind::kNothing},
      {R"(\AREA 1)", Kind::kNothing},
      {R"(\Section Intro)", Kind::kNothing},
      {R"(\END)", Kind::kNothing},
      {R"(\index)", Kind::kNothing},
      {R"(\x)", Kind::kNothing},
      {R"(\e)", Kind::kNothing},
      {R"(\en)", Kind::kNothing},
      {R"(\sectio Intro)", Kind::kNothing},
      {R"(\area 1)", Kind::kArea, "", 1},
      {R"(   \area 1)", Kind::kArea, "", 1},
      {R"(\area1)", Kind::kArea, "", 1},
      {R"(\area 2)", Kind::kArea, "", 2, {}, 1},
      {R"(\area)", Kind::kArea, "", 0, {{"Missing area number", 6}}},
      {R"(\areas)", Kind::kArea, "", 0, {{not_number, 6}}},
      {R"(   \areas)", Kind::kArea, "", 0, {{not_number, 9}}},
      {R"(\area \section Intro)", Kind::kArea, "", 0, {{not_number, 7}}},
      {R"(\area 65537)", Kind::kArea, "", 0, {{"Invalid area number", 12}}},  // never wraps to 1
      {R"(\section Intro)", Kind::kSection, "INTRO", 0, {}, 1},
      {R"(  \section Intro)", Kind::kSection, "INTRO", 0, {}, 1},
      {R"(\sectionIntro)", Kind::kSection, "INTRO", 0, {}, 1},
      {R"(\sections Intro)", Kind::kSection, "S INTRO", 0, {}, 1},
      {R"(\sectionarea)", Kind::kSection, "AREA", 0, {}, 1},
      {R"(\end)", Kind::kEnd},
      {R"(  \end)", Kind::kEnd},
      {R"(\endnote)", Kind::kEnd},
      {R"(\end of text)", Kind::kEnd},
      {R"(\endarea)", Kind::kEnd},
  };
  for (const ClassRow& r : rows) {
    for (const char poison : kPoisons) {
      SCOPED_TRACE("line [" + r.Line + "] poison " + std::to_string(int(poison)));
      Bench b;
      const auto state = std::make_unique<Compiler>();
      Compiler& c = *state;
      // The line goes through the bench's scan state into the compiler's.
      const auto load = [&](int pass) {
        b.Load(r.Line, pass, static_cast<unsigned char>(poison));
        c.Scan.CurrentLine = b.Scan.CurrentLine;
        c.Scan.Pass = pass;
        c.Scan.LineNumber = b.Scan.LineNumber;
        c.Scan.Out = &b.Out;
      };
      ResetTables(c);
      c.CurrentArea = r.Open;
      c.AreaCount = r.Open;
      if (r.Open != 0) c.AreaTable[r.Open].First = -1;

      // Pass 1.
      load(1);
      c.CurrentSection = -1;
      c.EndSeen = false;
      ProcessLine(c);
      EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
      EXPECT_EQ(c.Scan.ErrorSeen, !r.Diagnostics.empty());
      EXPECT_EQ(c.EndSeen, r.Handler == Kind::kEnd);
      const int area = r.Handler == Kind::kArea ? r.Area : r.Open;
      EXPECT_EQ(c.CurrentArea, area);
      if (r.Handler == Kind::kSection) {
        EXPECT_EQ(c.LastSection, 0);
        EXPECT_EQ(c.CurrentSection, 0);
        EXPECT_EQ(FindSection(c.Names, 0, Text(r.Name)), 0);
        EXPECT_EQ(c.AreaTable[r.Open].First, 0);
      } else {
        EXPECT_EQ(c.LastSection, -1);
      }

      // Pass 2, after what pass 1 left.
      b.Out.Clear();
      c.Scan.ErrorSeen = false;
      StartBodies(c);
      c.SectionLineCount = 1;
      c.CurrentSection = -1;
      c.EndSeen = false;
      load(2);
      ProcessLine(c);
      b.Scan.CurrentLine = c.Scan.CurrentLine;
      EXPECT_EQ(b.Out.Written, "");
      EXPECT_EQ(c.EndSeen, r.Handler == Kind::kEnd);
      EXPECT_EQ(c.CurrentArea, area);
      const std::string line = b.Line();
      const std::string buffer(reinterpret_cast<const char*>(c.SectionBuffer.get()), c.SectionBufferUsed);
      switch (r.Handler) {
        case Kind::kBody:
          EXPECT_EQ(line, r.Line);
          EXPECT_EQ(buffer, std::string(1, static_cast<char>(line.size())) + line);
          EXPECT_EQ(c.SectionLineCount, 2u);
          EXPECT_EQ(c.CurrentSection, -1);
          break;
        case Kind::kSection:
          EXPECT_EQ(buffer, std::string(1, static_cast<char>(line.size())) + line);
          EXPECT_EQ(c.SectionLineCount, 1u);
          EXPECT_EQ(c.CurrentSection, 0);
          break;
        case Kind::kNothing:
        case Kind::kArea:
        case Kind::kEnd:
          EXPECT_EQ(buffer, "");
          EXPECT_EQ(c.SectionLineCount, 1u);
          EXPECT_EQ(c.CurrentSection, -1);
          break;
      }
    }
  }
}

// Pass 2 works on the sections that pass 1 registered, in their order: a
// heading that is not the next registered section means that the source
// read is another text, and ends the run before the heading is used.
TEST(ProcessLine, PassTwoHeadingsFollowPassOne) {
  // Takes every write of the help file and keeps nothing.
  class NoFiles final : public FileSystem {
    bool Write(int, const unsigned char*, std::size_t count, std::size_t& written) override {
      written = count;
      return true;
    }
  } no_files;
  struct Row {
    std::vector<std::string> Pass1, Pass2;
    int Failing;  // the heading of pass 2 that ends the run, or -1
  };
  const std::vector<Row> rows = {
      {{"A", "B"}, {"A", "B"}, -1},
      {{"A", "B"}, {"A", "C"}, 1},       // a heading that pass 1 did not register
      {{"A", "B"}, {"B", "A"}, 0},       // out of their order
      {{"A", "B"}, {"A", "B", "A"}, 2},  // one heading more
  };
  for (const Row& r : rows) {
    const auto state = std::make_unique<Compiler>();
    Compiler& c = *state;
    DiagnosticList out(DiagnosticList::kText);
    ResetTables(c);
    c.Scan.Out = &out;
    c.Source.Name = "s.txt";
    AttachHelpFile(c.Help, no_files, -1, "s.hlp", {}, {});
    const auto process = [&](const std::string& line) {
      c.Scan.CurrentLine = Text(line);
      ProcessLine(c);
    };
    c.Scan.Pass = 1;
    process("\\area 1");
    for (const std::string& name : r.Pass1) process("\\section " + name);
    c.Scan.Pass = 2;
    c.CurrentSection = -1;
    StartBodies(c);
    int failed = -1;
    for (std::size_t k = 0; k < r.Pass2.size() && failed < 0; ++k) {
      try {
        process("\\section " + r.Pass2[k]);
        EXPECT_EQ(c.CurrentSection, static_cast<int>(k));
      } catch (const UncheckedFailure& f) {
        EXPECT_EQ(f.What, "s.txt changed between the two passes");
        failed = static_cast<int>(k);
      }
    }
    EXPECT_EQ(failed, r.Failing);
    EXPECT_EQ(out.Written, "");
  }
}

}  // namespace
}  // namespace helpc
