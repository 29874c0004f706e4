// The display model's quick pass over stored lines against the long way:
// SectionPage (which makes nearly every line in one pass over its bytes)
// against LineCells over the links that the scans from where pass 2 went on
// find, and FindLinks against RescanLinks, for lines of every escape and
// fault that a help file may hold.
#include "read/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "read/contents.h"
#include "read/page_text.h"
#include "read/test_files.h"

namespace helpc::read {
namespace {

// The pieces random lines are made of: text, each escape, each kind of link
// number, brackets and backslashes where the scanners look for them.
const char* const kPieces[] = {
    "word ", "  ", "\t", "x", "\\\\", "\\", "<", ">", "[", "]", "\\<", "\\[", "\\<2 ", "\\[1 ", "\\<32767 ",
    "\\<07 ", "\\<99 ", "\\<0 a>", "\\[3 b]", "\\<1 \\>x>", "\\(", "\\(14,1)", "\\()", "\\(,3)", "\\(16)", "\\(2",
    "\\{196*3}", "\\{65-70}", "\\{}", "\\{x}", "\\{300}", "\\{66", "\\=", "\\'", "\\'7'", "\\q", "1", "12 ", ")", "}",
};

struct Random {
  std::uint64_t State;
  std::size_t Below(std::size_t n) {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return static_cast<std::size_t>(State % n);
  }
};

std::string RandomLine(Random& r) {
  std::string line;
  const std::size_t pieces = r.Below(24);
  for (std::size_t k = 0; k < pieces; ++k) line += kPieces[r.Below(sizeof kPieces / sizeof kPieces[0])];
  if (r.Below(8) == 0) line.append(255, '7');  // a line cut in a link's number
  return line.substr(0, 255);
}

bool SameLinks(const std::vector<FoundLink>& a, const std::vector<FoundLink>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].Position != b[k].Position || a[k].Kind != b[k].Kind || a[k].Number != b[k].Number) return false;
  }
  return true;
}

// Built up by appending: gcc 12 warns wrongly about chains of + here.
std::string Describe(const PageLine& line, const std::vector<PageLink>& links) {
  std::string s;
  const auto put = [&](long long v, char after) {
    s += std::to_string(v);
    s += after;
  };
  for (const Cell& c : line) {
    put(c.Glyph, '/');
    put(c.Colour.Foreground, ',');
    put(c.Colour.Background, '/');
    put(c.Link, ' ');
  }
  for (const PageLink& l : links) {
    s += '[';
    put(static_cast<int>(l.Style), ' ');
    put(l.Target, ' ');
    put(static_cast<long long>(l.Line), ' ');
    put(static_cast<long long>(l.From), '-');
    put(static_cast<long long>(l.To), ']');
  }
  return s;
}

TEST(PageCells, TheQuickPassMakesWhatTheLongWayMakes) {
  Random r{0x9E3779B97F4A7C15ull};
  for (int file = 0; file < 40; ++file) {
    std::vector<std::vector<std::string>> sections;
    for (int n = 0; n < 5; ++n) {
      std::vector<std::string> strings = {"\\section S" + std::to_string(file) + "_" + std::to_string(n)};
      for (int k = 0; k < 30; ++k) strings.push_back(RandomLine(r));
      sections.push_back(strings);
    }
    const test_support::Bytes bytes = test_support::FileOf(sections);
    const HelpContents h = ReadHelpContents(bytes);
    const int last = h.File.LastSectionShown();
    for (std::size_t n = 0; n < sections.size(); ++n) {
      const Page page = SectionPage(h, n);
      ASSERT_EQ(page.Lines.size(), sections[n].size() - 1);
      std::vector<PageLink> links;
      for (std::size_t k = 1; k < sections[n].size(); ++k) {
        const std::string& text = sections[n][k];
        const std::vector<FoundLink> rescanned = RescanLinks(text, last);
        EXPECT_TRUE(SameLinks(FindLinks(text, last), rescanned)) << text;
        const std::size_t before = links.size();
        const PageLine cells = LineCells(text, rescanned, k - 1, links);
        const std::vector<PageLink> own(links.begin() + static_cast<std::ptrdiff_t>(before), links.end());
        std::vector<PageLink> shown;
        for (const PageLink& l : page.Links) {
          if (l.Line == k - 1) shown.push_back(l);
        }
        EXPECT_EQ(Describe(page.Lines[k - 1], shown), Describe(cells, own)) << text;
      }
      // The whole page, as text, is the long way's too.
      Page exact = page;
      exact.Lines.clear();
      exact.Links.clear();
      for (std::size_t k = 1; k < sections[n].size(); ++k) {
        exact.Lines.push_back(LineCells(sections[n][k], RescanLinks(sections[n][k], last), k - 1, exact.Links));
      }
      for (const TextColours mode : {TextColours::kNone, TextColours::kAnsi16, TextColours::kTrueColour}) {
        EXPECT_EQ(PageText(page, mode), PageText(exact, mode));
      }
    }
  }
}

TEST(PageCells, RunsAndTheirText) {
  const test_support::Bytes bytes =
      test_support::FileOf({{"\\section A", "ab \\(14,1)cd\\<0 Go>\\[0 Up]\\{196*2} e\\\\f"}});
  const HelpContents h = ReadHelpContents(bytes);
  const Page page = SectionPage(h, 0);
  ASSERT_EQ(page.Lines.size(), 1u);
  std::vector<std::string> runs;
  for (const CellRun& run : RunsOf(page.Lines[0])) {
    std::string r = std::to_string(run.From);
    r += '-';
    r += std::to_string(run.To);
    r += ' ';
    r += std::to_string(run.Link);
    r += ' ';
    r += Utf8Of(page.Lines[0], run.From, run.To);
    runs.push_back(r);
  }
  const std::vector<std::string> expected = {"0-3 -1 ab ", "3-5 -1 cd", "5-7 0 Go", "7-9 1 Up",
                                             "9-15 -1 \u2500\u2500 e\\f"};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(PageText(page, TextColours::kNone), "A\nab cd<Go>[Up]\u2500\u2500 e\\f\n");
  EXPECT_EQ(Utf8Of(page.Lines[0], 13, 99), "\\f");
  EXPECT_EQ(Utf8Of(page.Lines[0], 5, 5), "");
}

}  // namespace
}  // namespace helpc::read
