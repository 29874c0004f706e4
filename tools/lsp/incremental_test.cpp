// The analysis of an edit from the one before it is the analysis of the
// edited source: after every step of random edit sequences over the random
// sources and the example manual, field by field.
#include "incremental.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"

namespace helpc::lsp {
namespace {

std::ostream& operator<<(std::ostream& o, const ByteRange& r) { return o << r.Begin << '-' << r.End; }

// Every field of an analysis as text, the links' targets by name.
std::vector<std::string> Fields(const Analysis& a) {
  std::vector<std::string> f;
  const auto add = [&](const std::ostringstream& o) { f.push_back(o.str()); };
  for (const Diagnostic& d : a.Diagnostics) {
    std::ostringstream o;
    o << "diag " << d.Range << ' ' << static_cast<int>(d.Level) << ' ' << d.Code << ' ' << static_cast<int>(d.Id) << " ["
      << d.Message << "] pass " << d.Pass << " line " << d.Line << " fix " << d.Fix << " printed " << d.Printed;
    for (const RelatedPlace& r : d.Related) o << " related " << r.Range << ' ' << r.Message;
    add(o);
  }
  for (const SectionInfo& s : a.Sections) {
    std::ostringstream o;
    o << "section " << s.Number << ' ' << s.Name << " [" << s.Written << "] area " << s.Area << " id " << s.Identifier
      << " size " << s.BodySize << " lines " << s.Lines << ' ' << s.Heading << ' ' << s.NameRange << ' ' << s.Extent
      << " refs " << s.References;
    add(o);
  }
  for (const AreaInfo& r : a.Areas) {
    std::ostringstream o;
    o << "area " << r.Number << ' ' << r.Directive << ' ' << r.Extent;
    for (const int n : r.Sections) o << ' ' << n;
    add(o);
  }
  for (const LinkInfo& l : a.Links) {
    std::ostringstream o;
    o << "link " << l.Range << ' ' << l.Text << ' ' << l.TargetText << ' ' << l.Close << ' ' << a.Target(l) << ' '
      << l.Closing << (l.Closed ? " closed" : "") << (l.HasTarget ? " target" : "") << " -> " << l.Section;
    add(o);
  }
  for (const std::uint32_t at : a.LineStarts) {
    std::ostringstream o;
    o << "line at " << at;
    add(o);
  }
  std::ostringstream o;
  o << "output [" << a.CompilerOutput << "] pass 2 " << a.Pass2Ran << " ^Z " << a.CtrlZ << " left out " << a.DiagnosticsLeftOut
    << a.ErrorsLeftOut << " first left out " << a.LeftOutPhase << ' ' << a.LeftOutLine << ' ' << a.LeftOutError << " failure " << a.Failure;
  add(o);
  return f;
}

// Where two analyses' fields first differ: empty where they agree.
std::string Difference(const Analysis& a, const Analysis& b) {
  const std::vector<std::string> x = Fields(a), y = Fields(b);
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string p = i < x.size() ? x[i] : "(none)", q = i < y.size() ? y[i] : "(none)";
    if (p != q) return "field " + std::to_string(i) + ":\n  " + p + "\n  " + q;
  }
  return {};
}

// What an author types: mostly letters, blanks and links to sections that
// are there or not; now and then what breaks a line's escapes, a line end,
// a directive or a ^Z (which the incremental analysis leaves to a full one).
const std::vector<std::string> kTyped = {
    "a", "Z", " ", "  ", "x", "word ", ">", "]", "\\<A>", "\\[S0]", "\\<S1\\=S2>", "\\<dummy>", "\\<NOWHERE>",
    "\\(1)", "\\{65}", "\\{65*3}", "\\\\", "\\(1,2)\\<x>",
};
const std::vector<std::string> kRenamed = {"A", "S0", "S1", "S2", "X", "NOWHERE", "dummy", "A X"};
const std::vector<std::string> kBreaking = {
    "\\<", "\\[", "\\(99)", "\\(1,", "\\{300}", "\\=", "\\", "\\'3'", "\r\n", "\n", "\r", "\\section Q\r\n",
    "\r\n\\area 2", "\\* note", "\x1a",
};

// With the limits given or not: the server keeps no compiler output and at
// most so many diagnostics; with very few kept, most edits are made on an
// analysis that left some out.
class Incremental : public ::testing::TestWithParam<AnalyseLimits> {};

TEST_P(Incremental, EqualsAFullAnalysisAfterEveryEdit) {
  const AnalyseLimits limits = GetParam();
  std::vector<std::string> sources;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) sources.push_back(testing::GenerateSource(seed).Bytes);
  {
    std::ifstream in(std::string(HELPC_SOURCE_DIR) + "/examples/manual.txt", std::ios::binary);
    sources.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::mt19937_64 random(28);
  std::size_t steps = 0, incremental = 0, left_out = 0, renamed = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    std::string text = sources[k];
    Analysis current = Analyse(text, limits);
    for (int step = 0; step < 80 && !text.empty(); ++step) {
      bool renaming = false;
      SourceEdit edit;
      edit.Begin = static_cast<std::uint32_t>(random() % (text.size() + 1));
      std::string piece;
      const std::uint64_t roll = random() % 20;
      edit.End = edit.Begin;
      if (roll < 4) {
        edit.End = std::min<std::uint32_t>(static_cast<std::uint32_t>(text.size()), edit.Begin + 1 + static_cast<std::uint32_t>(random() % 3));
      } else if (roll < 15) {
        piece = kTyped[random() % kTyped.size()];
      } else if (roll < 18) {
        // A heading renamed: its name, from its first letter, replaced by a
        // name that typed links lead to, or a letter added or taken away at
        // its end.
        const std::size_t heading = text.find("\\section ", random() % text.size());
        if (heading != std::string::npos) {
          const std::size_t name = text.find_first_not_of(' ', heading + 9);
          const std::size_t line_end = std::min(text.find('\r', heading), text.size());
          if (name < line_end) {
            const std::uint64_t how = random() % 3;
            edit.Begin = static_cast<std::uint32_t>(how == 0 ? name : how == 1 ? line_end : line_end - 1);
            edit.End = static_cast<std::uint32_t>(line_end);
            piece = how == 0 ? kRenamed[random() % kRenamed.size()] : how == 1 ? "X" : "";
            renaming = true;
          }
        }
      } else {
        piece = kBreaking[random() % kBreaking.size()];
      }
      edit.Text = piece;
      std::string after = text;
      after.replace(edit.Begin, edit.End - edit.Begin, piece);
      // Made in place, as the server makes it; an edit refused leaves the
      // analysis as it was.
      std::optional<Analysis> next = current;
      if (!AnalyseEditInPlace(*next, after, edit, std::string_view(text).substr(edit.Begin, edit.End - edit.Begin), limits)) {
        ASSERT_EQ(Fields(*next), Fields(current)) << "refused, and changed: source " << k << " step " << step;
        next.reset();
      }
      const Analysis full = Analyse(after, limits);
      ++steps;
      if (next) {
        ++incremental;
        left_out += current.DiagnosticsLeftOut != 0 ? 1 : 0;
        renamed += renaming ? 1 : 0;
        ASSERT_EQ(Difference(*next, full), "") << "[" << text.substr(edit.Begin > 40 ? edit.Begin - 40 : 0, 80) << "] source " << k << " step " << step << " edit " << edit.Begin << "-"
                                               << edit.End << " [" << piece << "]";
      }
      // An edit that breaks pass 1 is taken back, as an author mends it, so
      // that the sequence goes on over a source pass 2 runs on.
      if (full.Pass2Ran || !current.Pass2Ran) {
        current = next ? std::move(*next) : full;
        text = std::move(after);
      }
    }
  }
  // A good share of the edits take the incremental path (the others land
  // in headings and directives, or break a line).
  EXPECT_GT(incremental, steps / 10) << incremental << " of " << steps;
  // Headings renamed where no compiler output is kept (the server's way)
  // and the diagnostics are seldom left out.
  if (!limits.CompilerOutput && limits.MostDiagnostics >= 30) {
    EXPECT_GT(renamed, 20u) << renamed;
  }
  // With few diagnostics kept, some of them from an analysis that left
  // some out.
  if (limits.MostDiagnostics < 10) {
    EXPECT_GT(left_out, incremental / 20) << left_out << " of " << incremental;
  }
}

// Which edits the incremental path takes: inside a body line of a section,
// or inside the name of a heading, and nothing that changes the lines or
// pass 1.
TEST(IncrementalPath, TakesBodyLineAndHeadingNameEdits) {
  const std::string source = "\\area 1\r\n\\section A\r\nsee \\<B>, \\<BX>\r\n\\section B\r\ntext\r\n";
  // As the server analyses (a heading's rename keeps no compiler output).
  const AnalyseLimits limits{5000, false};
  const Analysis a = Analyse(source, limits);
  ASSERT_TRUE(a.Pass2Ran);
  struct Case {
    std::uint32_t Begin, End;
    std::string Text;
    bool Taken;
  };
  const std::size_t see = source.find("see"), cr = source.find('\r', see);
  const auto heading = static_cast<std::uint32_t>(source.find("\\section B"));
  const std::vector<Case> cases = {
      {static_cast<std::uint32_t>(see), static_cast<std::uint32_t>(see), "x", true},
      {static_cast<std::uint32_t>(cr), static_cast<std::uint32_t>(cr), " \\<A>", true},   // at the line's end
      {static_cast<std::uint32_t>(cr + 1), static_cast<std::uint32_t>(cr + 1), "x", false},  // between its CR and LF
      {static_cast<std::uint32_t>(see), static_cast<std::uint32_t>(see), "\\(99)", false},  // pass 1 would fail
      {static_cast<std::uint32_t>(see), static_cast<std::uint32_t>(see), "\r\n", false},     // a line more
      {static_cast<std::uint32_t>(cr), static_cast<std::uint32_t>(cr), "\\", false},       // a continuation
      {2, 2, "x", false},                                                                    // a directive
      {heading + 10, heading + 10, "x", true},   // B renamed BX: the links to either resolved again
      {heading + 9, heading + 9, "Q", true},     // at the name's start
      {heading + 9, heading + 10, "A", false},   // the name of another section
      {heading + 8, heading + 8, "x", false},    // the directive's word
      {heading + 9, heading + 10, "", false},    // no name left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text + " at " + std::to_string(c.Begin));
    std::string after = source;
    after.replace(c.Begin, c.End - c.Begin, c.Text);
    const std::optional<Analysis> next = AnalyseEdit(a, after, {c.Begin, c.End, c.Text}, std::string_view(source).substr(c.Begin, c.End - c.Begin), limits);
    EXPECT_EQ(next.has_value(), c.Taken);
    if (next) {
      EXPECT_EQ(Difference(*next, Analyse(after, limits)), "");
    }
  }
}

// Line ends an edit joins or parts without a line end of its own: the CR
// CR LF of an empty line filled or emptied, a CR and an LF brought
// together, the last line emptied or filled (the edit fuzzer's finds).
TEST(IncrementalPath, LineEndsJoinedOrPartedAreAnalysedAfresh) {
  const AnalyseLimits limits{5000, false};
  struct Case {
    std::string Source;
    std::uint32_t Begin, End;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"\\area 1\r\n\\section A\r\r\nHello\r\n", 20, 20, "a"},   // CR CR LF undone
      {"\\area 1\r\n\\section A\ra\r\nHello\r\n", 20, 21, ""},   // CR CR LF made
      {"\\area 1\r\n\\section A\r\nx\rb\nHello\r\n", 23, 24, ""},  // CR LF made
      {"\\area 1\r\n\\section A\r\nx\rb", 23, 24, ""},                // the last line emptied
      {"\\area 1\r\n\\section A\r\nx\r", 23, 23, "b"},                // the last line filled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source);
    const Analysis a = Analyse(c.Source, limits);
    ASSERT_TRUE(a.Pass2Ran);
    std::string after = c.Source;
    after.replace(c.Begin, c.End - c.Begin, c.Text);
    const std::optional<Analysis> next =
        AnalyseEdit(a, after, {c.Begin, c.End, c.Text}, std::string_view(c.Source).substr(c.Begin, c.End - c.Begin), limits);
    if (next) {
      EXPECT_EQ(Difference(*next, Analyse(after, limits)), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, Incremental,
                         ::testing::Values(AnalyseLimits{}, AnalyseLimits{30, false}, AnalyseLimits{4, false}));

}  // namespace
}  // namespace helpc::lsp
