#include "compile/body_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compile/area.h"
#include "compile/registry.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "scan/scan_fixture_test.h"

namespace helpc {
namespace {

using namespace scantest;

// Sections 0 to 12 as registered in pass 1; INDEX is 12, KEYBOARD 3, and a
// section named DUMMY exists. Entry 13 holds a name but lies above
// LastSection.
void RegisterSections(Compiler& c) {
  ResetTables(c);
  const std::vector<std::string> names = {"INTRO", "NEXT", "S2",  "KEYBOARD", "S4",    "X",    "S6",
                                          "DUMMY", "S8",   "S9", "S10",      "Q\\{", "INDEX"};
  for (std::size_t k = 0; k < names.size(); ++k) StoreSectionName(c.Names, static_cast<int>(k), Text(names[k]));
  StoreSectionName(c.Names, 13, Text("GHOST"));
  c.LastSection = 12;
  StartBodies(c);
  std::memset(c.SectionBuffer.get(), 0xAA, kMaxBodySize);
}

struct BodyRow {
  std::string Line;
  int Pass;
  std::optional<std::string> Stored;  // the line appended to the buffer; none: nothing appended
  Diags Diagnostics = {};
  std::uint32_t UsedBefore = 0;              // SectionBufferUsed on entry
  std::optional<std::string> Edited = std::nullopt;  // CurrentLine afterwards when not the stored line
};

void RunBodyRows(const std::vector<BodyRow>& rows) {
  for (const BodyRow& r : rows) {
    for (const char poison : kPoisons) {
      SCOPED_TRACE("line [" + r.Line + "] pass " + std::to_string(r.Pass) + " poison " + std::to_string(int(poison)));
      Bench b;
      const auto state = std::make_unique<Compiler>();
      Compiler& c = *state;
      RegisterSections(c);
      c.SectionBufferUsed = r.UsedBefore;
      b.Load(r.Line, r.Pass, static_cast<unsigned char>(poison));
      c.Scan = b.Scan;
      c.Scan.Out = &b.Out;
      ProcessBodyLine(c);
      b.Scan = c.Scan;
      EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
      EXPECT_EQ(c.Scan.ErrorSeen, !r.Diagnostics.empty());
      EXPECT_EQ(b.Line(), r.Edited.value_or(r.Stored.value_or(r.Line)));
      if (r.Stored) {
        const std::string& s = *r.Stored;
        ASSERT_EQ(c.SectionBufferUsed, r.UsedBefore + s.size() + 1);
        EXPECT_EQ(c.SectionBuffer[r.UsedBefore], s.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c.SectionBuffer[r.UsedBefore + 1]), s.size()), s);
        EXPECT_EQ(c.SectionLineCount, 2u);
      } else {
        EXPECT_EQ(c.SectionBufferUsed, r.UsedBefore);
        EXPECT_EQ(c.SectionLineCount, 1u);
        if (r.UsedBefore < kMaxBodySize) {
          EXPECT_EQ(c.SectionBuffer[r.UsedBefore], 0xAA);
        }
      }
    }
  }
}

TEST(ProcessBodyLine, PassOneOnlyValidates) {
  RunBodyRows({
      {R"(see \<Index> and \[Keys\=Keyboard])", 1, std::nullopt},
      {R"(\<>)", 1, std::nullopt},
      {R"(\<Nowhere>)", 1, std::nullopt},
      {R"(\<Q\\{>})", 1, std::nullopt},
      {R"(\\(16))", 1, std::nullopt, {{kFgOver, 6}}},
      {R"(ab\()", 1, std::nullopt, {{kNoValue, 5}}},
      {R"(a\{65*0}b\(1,x)c\<d)", 1, std::nullopt, {{kBadRepeat, 8}, {kBadBg, 14}, {kNoParen, 14}, {kNoClose, 20}}},
      {"\\<Index>" + Repeat('x', 243) + "\\(1)", 1, std::nullopt},
      {"\\<Index>" + Repeat('x', 239) + "\\<Ab\\>>", 1, std::nullopt},
  });
}

TEST(ProcessBodyLine, PassTwoResolvesAndStores) {
  RunBodyRows({
      {R"(see \<Index> and \[Keys\=Keyboard])", 2, R"(see \<12 Index> and \[3 Keys])"},
      {R"(\[Index])", 2, R"(\[12 Index])"},
      {R"(\<Intro>)", 2, R"(\<0 Intro>)"},
      {R"(\<  index >)", 2, R"(\<12   index >)"},
      {R"(\<Index>\<Keyboard>)", 2, R"(\<12 Index>\<3 Keyboard>)"},
      {R"(\\<Index>)", 2, R"(\\<12 Index>)"},
      {R"(\\\<Index>)", 2, R"(\\\<12 Index>)"},
      {"", 2, ""},
      {"plain text", 2, "plain text"},
      // DUMMY is never looked up, even though a section of that name exists.
      {R"(\<dummy>)", 2, R"(\<32767 dummy>)"},
      {R"(\<Dummy\=X>)", 2, R"(\<5 Dummy>)"},
      {R"(\<a\=Index)", 2, R"(\<12 a)", {{kNoClose, 11}}},
      // Undefined targets get LastSection + 1 and are stored all the same.
      {R"(\<>)", 2, R"(\<13 >)", {{"'' undefined", 0}}},
      {R"(\<Nowhere>)", 2, R"(\<13 Nowhere>)", {{"'NOWHERE' undefined", 0}}},
      {R"(\<Ghost>)", 2, R"(\<13 Ghost>)", {{"'GHOST' undefined", 0}}},
      {"\\<" + Repeat('a', 252) + ">", 2, "\\<13 " + Repeat('a', 250),
       {{("'" + Repeat('A', 252) + "' undefined").substr(0, 255), 0}}},
      // Escapes that are not validated here stay as they are.
      {R"(a\=b\'c\>d\]e\qf\*)", 2, R"(a\=b\'c\>d\]e\qf\*)"},
      {R"(\\(16))", 2, R"(\\(16))", {{kFgOver, 6}}},
      // After a link the scan goes on k - 1 characters before the closing
      // bracket, so the end of the link text is searched again.
      {R"(\<Q\\{>})", 2, R"(\<11 Q\\{>})", {{kBadCode, 10}}},
  });
}

TEST(ProcessBodyLine, LinesCutAt255) {
  RunBodyRows({
      {"\\<Index>" + Repeat('x', 246), 2, "\\<12 Index>" + Repeat('x', 244)},
      // The cut leaves a backslash as the last character.
      {"\\<Index>" + Repeat('x', 243) + "\\(1)", 2, "\\<12 Index>" + Repeat('x', 243) + "\\"},
      // ... or inside a later link's text, which then misses its bracket.
      {"\\<Index>" + Repeat('x', 239) + "\\<Ab\\>>", 2, "\\<12 Index>" + Repeat('x', 239) + "\\<13 ",
       {{kNoClose, 256}, {"'AB' undefined", 0}}},
  });
}

TEST(ProcessBodyLine, SectionBufferLimit) {
  RunBodyRows({
      {"abc", 2, "abc", {}, 63996},
      {"abcd", 2, std::nullopt, {{kTooLong, 0}}, 63996},
      {Repeat('y', 255), 2, Repeat('y', 255), {}, 63744},
      {Repeat('y', 255), 2, std::nullopt, {{kTooLong, 0}}, 63745},
      {"", 2, "", {}, 63999},
      {"", 2, std::nullopt, {{kTooLong, 0}}, 64000},
      // The edited line is what must fit.
      {R"(\<Index>)", 2, std::nullopt, {{kTooLong, 0}}, 63991, R"(\<12 Index>)"},
      {R"(\<Index>)", 2, R"(\<12 Index>)", {}, 63988},
  });
}

// The reports of pass 2 show the line as edited up to that point.
TEST(ProcessBodyLine, ReportsShowTheLineAsEditedSoFar) {
  Bench b;
  const auto c = std::make_unique<Compiler>();
  RegisterSections(*c);
  c->SectionBufferUsed = 63980;
  b.Load(R"(\<Index> \<Nowhere>)", 2, ' ');
  c->Scan = b.Scan;
  c->Scan.LineNumber = 12;
  ProcessBodyLine(*c);
  EXPECT_EQ(b.Out.Written,
            "LORECAST Error at line 12:  'NOWHERE' undefined\r\n"
            "\\<12 Index> \\<Nowhere>\r\n"
            " \r\n"
            "LORECAST Error at line 12:  Maximum section length exceeded\r\n"
            "\\<12 Index> \\<13 Nowhere>\r\n"
            " \r\n");
}

// ResolveLink against a full registry: the first equal name in section order,
// compared byte for byte.
TEST(ResolveLink, Table) {
  const auto names = std::make_unique<SectionNames>();
  for (int k = 0; k < kMaxSections; ++k) {
    Text name("N");
    name.Append(std::to_string(k));
    StoreSectionName(*names, k, name);
  }
  StoreSectionName(*names, 2, Text("TWIN"));
  StoreSectionName(*names, 5, Text("TWIN"));
  StoreSectionName(*names, 3999, Text("LAST"));
  TakenDiagnostics out;
  ScanState s;
  s.Out = &out;
  s.Pass = 2;
  struct Row {
    std::string Line;
    int Start;
    std::string Name;
    std::string Edited;
    Diags Diagnostics;
  };
  const std::vector<Row> rows = {
      {R"(\<x>)", 3, "DUMMY", R"(\<32767 x>)", {}},
      {R"(\<x>)", 3, "N0", R"(\<0 x>)", {}},
      {R"(\<x>)", 3, "N17", R"(\<17 x>)", {}},
      {R"(\<x>)", 3, "TWIN", R"(\<2 x>)", {}},
      {R"(\<x>)", 3, "LAST", R"(\<3999 x>)", {}},
      {R"(ab\[x])", 5, "N3998", R"(ab\[3998 x])", {}},
      {R"(\<x>)", 3, "last", R"(\<4000 x>)", {{"'last' undefined", 0}}},
      {R"(\<x>)", 3, "LAS", R"(\<4000 x>)", {{"'LAS' undefined", 0}}},
      {R"(\<x>)", 3, "LAST ", R"(\<4000 x>)", {{"'LAST ' undefined", 0}}},
      {R"(\<x>)", 3, "", R"(\<4000 x>)", {{"'' undefined", 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("name [" + r.Name + "]");
    out.Clear();
    s.ErrorSeen = false;
    s.CurrentLine = Text(r.Line);
    ResolveLink(s, *names, 3999, r.Start, Text(r.Name));
    EXPECT_EQ(s.CurrentLine.Str(), r.Edited);
    std::vector<Diag> diags;
    for (const Diagnostic& p : out.All) diags.push_back({p.Message.Str(), p.Column});
    EXPECT_EQ(diags, r.Diagnostics);
    EXPECT_EQ(s.ErrorSeen, !r.Diagnostics.empty());
  }
}

}  // namespace
}  // namespace helpc

namespace helpc {
namespace {

using namespace scantest;

// ProcessBodyLineInPlace against ProcessBodyLine, on one line in one pass
// with the buffer holding `used` bytes: where the line is handled in place,
// the full scan reports nothing and stores the same bytes; where it is not,
// nothing has changed. True when it was handled in place.
bool InPlaceAgrees(const std::string& line, int pass, std::uint32_t used) {
  SCOPED_TRACE("line [" + line + "] pass " + std::to_string(pass) + " used " + std::to_string(used));
  const auto quick = std::make_unique<Compiler>();
  const auto full = std::make_unique<Compiler>();
  DiagnosticList quick_out(DiagnosticList::kText), full_out(DiagnosticList::kText);
  for (Compiler* c : {quick.get(), full.get()}) {
    RegisterSections(*c);
    c->SectionBufferUsed = used;
    c->Scan.Pass = pass;
  }
  quick->Scan.Out = &quick_out;
  full->Scan.Out = &full_out;
  // The line at the end of a heap block of its own size, as the quick scan
  // must read nothing past it.
  const auto bytes = std::make_unique<unsigned char[]>(line.empty() ? 1 : line.size());
  std::memcpy(bytes.get(), line.data(), line.size());
  LineView view{bytes.get(), static_cast<int>(line.size()), false, 0};
  const bool in_place = ProcessBodyLineInPlace(*quick, view);
  EXPECT_TRUE(quick_out.Written.empty());
  EXPECT_FALSE(quick->Scan.ErrorSeen);
  full->Scan.CurrentLine = Text(line);
  ProcessBodyLine(*full);
  if (in_place) {
    EXPECT_EQ(full_out.Written, "");
    EXPECT_EQ(quick->SectionBufferUsed, full->SectionBufferUsed);
    EXPECT_EQ(quick->SectionLineCount, full->SectionLineCount);
    EXPECT_EQ(std::memcmp(quick->SectionBuffer.get(), full->SectionBuffer.get(), kMaxBodySize), 0);
  } else {
    EXPECT_EQ(quick->SectionBufferUsed, used);
    EXPECT_EQ(quick->SectionLineCount, 1u);
    EXPECT_EQ(quick->SectionBuffer[used < kMaxBodySize ? used : 0], 0xAA);
  }
  return in_place;
}

TEST(ProcessBodyLineInPlace, AgreesWithTheFullScan) {
  struct Row {
    std::string Line;
    std::uint32_t Used;
    bool InPlace;  // in pass 2
  };
  const std::vector<Row> rows = {
      {"", 0, true},
      {"plain text", 0, true},
      {R"(see \<Index> and \[Keys\=Keyboard])", 0, true},
      {R"(\<  index >\<Intro>)", 0, true},
      {R"(\<dummy> \<Dummy\=X> \<x\=dummy>)", 0, true},
      {R"(C:\\DOS \(14,1)x\{65*3,97-99}\q \\\<Index>)", 0, true},
      {R"(\<Index\=>)", 0, false},       // '' is undefined: reported by the full scan
      {R"(\<Nowhere>)", 0, false},
      {R"(\<a\>b>)", 0, false},          // escapes in the link text
      {R"(\<Q\\{>})", 0, false},
      {R"(\(16))", 0, false},
      {"\\<Index>" + Repeat('x', 244), 0, true},   // grows to 255
      {"\\<Index>" + Repeat('x', 245), 0, false},  // would be cut
      {"\\<a\\=Index>" + Repeat('x', 243), 0, true},
      {R"(\<Index>)", 63744, true},               // room for 255 characters
      {R"(\<Index>)", 63745, false},              // less: AppendBodyLine decides
      {"abc", 64000, false},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(InPlaceAgrees(r.Line, 1, r.Used) || r.Line.find('\\') != std::string::npos) << r.Line;
    EXPECT_EQ(InPlaceAgrees(r.Line, 2, r.Used), r.InPlace) << r.Line;
  }
  // Random lines of the pieces a body line is made of.
  const std::vector<std::string> pieces = {
      "word ", "Index", "intro", " ", "  ", "\t", "\\<", "\\[", ">", "]", "\\=", "\\\\", "\\>", "\\]", "dummy",
      "Keyboard", "ghost", "\\(1,2)", "\\(16)", "\\{65}", "\\{300}", "\\'1'", "\\q", "\\(", "\\{", "\\", "Q\\{"};
  std::uint64_t state = 1;
  const auto below = [&state](int n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  int in_place = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string line;
    const int n = below(14);
    for (int k = 0; k < n; ++k) line += pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))];
    if (i % 5 == 0) line += Repeat('y', 180 + below(75));
    if (line.size() > 255) line.resize(255);
    while (!line.empty() && line.back() == '\\') line.pop_back();  // a logical line never ends so
    const std::uint32_t used = i % 7 == 0 ? 63700 + static_cast<std::uint32_t>(below(300)) : 0;
    InPlaceAgrees(line, 1, used);
    in_place += InPlaceAgrees(line, 2, used) ? 1 : 0;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(in_place, 500);
}

}  // namespace
}  // namespace helpc
