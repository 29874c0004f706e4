// The viewer's calls on the machine that builds them: a page's markup,
// taken through the C API, is what the display model renders directly;
// the search finds what hlptool view's search finds, on and back, and
// marks every match of a page.
#include "helpc_web.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "hlptool_fixture.h"
#include "read/contents.h"
#include "read/page.h"
#include "read/page_html.h"

namespace {

using helpc::test_support::Bytes;
using helpc::test_support::Compile;
using helpc::test_support::Source;

class WebCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Colours, both kinds of link, a DUMMY link, a target by number, the
    // characters that HTML escapes, glyphs of the code page, an empty line.
    File = Compile(Source({
        "\\area 1", "\\section First", "\\(14,1)Yellow on blue\\(7,0) plain \\<Second> and \\[third\\=Third]",
        "", "A & B < C > D \"E\" \\{1,176,219}", "\\<nowhere\\=DUMMY> zebra ZEBRA", "\\area 2",
        "\\section Second", "The second page holds the word Zebra twice: zebra.", "\\section Third",
        "No animals here.", "aaaa", "\\end"}));
    ASSERT_EQ(helpc_open_memory(File.data(), File.size(), &Handle), HELPC_OK);
  }
  void TearDown() override { helpc_close(Handle); }

  std::string Html(int section) {
    std::string s(helpc_web_page_html(Handle, section, nullptr, 0), '\0');
    helpc_web_page_html(Handle, section, s.data(), s.size() + 1);
    return s;
  }

  Bytes File;
  helpc_file* Handle = nullptr;
};

TEST_F(WebCalls, PageMarkupIsTheDisplayModelsOwn) {
  const helpc::read::HelpContents h = helpc::read::ReadHelpContents(File);
  EXPECT_EQ(Html(HELPC_CONTENTS), helpc::read::PageLinesHtml(helpc::read::ContentsPage(h)));
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    EXPECT_EQ(Html(static_cast<int>(n)), helpc::read::PageLinesHtml(helpc::read::SectionPage(h, n))) << n;
  }
  const std::string first = Html(0);
  EXPECT_NE(first.find("<span class=\"f14 b1\">Yellow on blue</span>"), std::string::npos) << first;
  EXPECT_NE(first.find("<a class=\"f0 b3\" href=\"s1.html\">Second</a>"), std::string::npos) << first;
  EXPECT_NE(first.find("<a class=\"f0 b2\" href=\"s2.html\">third</a>"), std::string::npos) << first;
  EXPECT_NE(first.find("A &amp; B &lt; C &gt; D &quot;E&quot; \u263A\u2591\u2588"), std::string::npos) << first;
  EXPECT_NE(first.find("<span class=\"f0 b3\">nowhere</span>"), std::string::npos) << first;  // DUMMY: no link
}

TEST_F(WebCalls, StringsAreSnprintfStyleAndMissingPagesEmpty) {
  const std::string whole = Html(1);
  char small[8];
  EXPECT_EQ(helpc_web_page_html(Handle, 1, small, sizeof small), whole.size());
  EXPECT_EQ(std::string(small), whole.substr(0, 7));
  EXPECT_EQ(helpc_web_page_html(Handle, 3, small, sizeof small), 0u);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(helpc_web_page_html(Handle, -2, nullptr, 0), 0u);
  EXPECT_EQ(helpc_web_page_html(nullptr, 0, nullptr, 0), 0u);
  const std::size_t css = helpc_web_palette_css(nullptr, 0);
  std::string rules(css, '\0');
  helpc_web_palette_css(rules.data(), css + 1);
  EXPECT_EQ(rules, helpc::read::PaletteStyles());
  EXPECT_NE(rules.find(".f14 { color: #ffff55; }\n"), std::string::npos);
  EXPECT_NE(rules.find(".b1 { background-color: #0000aa; }\n"), std::string::npos);
}

TEST_F(WebCalls, SearchGoesOnFromAPlaceAndRoundAgain) {
  constexpr int kForward = 1, kBackward = 0;
  // (words, from section, line, column, direction) -> found section, line, cells; -1: nothing found.
  const std::vector<std::tuple<const char*, int, int, int, int, int, int, int, int>> cases = {
      {"zebra", 0, 0, 0, kForward, 0, 3, 8, 13},     // the first, letter case ignored
      {"zebra", 0, 3, 9, kForward, 0, 3, 14, 19},    // just after it: the next on that line
      {"ZEBRA", 0, 3, 15, kForward, 1, 0, 31, 36},   // on through the later sections
      {"zebra", 1, 0, 32, kForward, 1, 0, 44, 49},
      {"zebra", 1, 0, 45, kForward, 0, 3, 8, 13},    // round again from the first
      {"animals", 2, 0, 4, kForward, 2, 0, 3, 10},   // round to the page it began on
      {"zebra", 1, 0, 44, kBackward, 1, 0, 31, 36},  // backwards: the last before the place
      {"zebra", 1, 0, 31, kBackward, 0, 3, 14, 19},  // the earlier section's last
      {"zebra", 0, 3, 8, kBackward, 1, 0, 44, 49},   // round again from the last
      {"zebra", HELPC_CONTENTS, 0, 0, kForward, 0, 3, 8, 13},    // from the contents: the file's first
      {"zebra", HELPC_CONTENTS, 0, 0, kBackward, 1, 0, 44, 49},  // or its last
      {"aa", 2, 1, 1, kForward, 2, 1, 2, 4},         // a line's matches one after another, never overlapping
      {"\u2591\u2588", 0, 0, 0, kForward, 0, 2, 19, 21},  // glyphs, not bytes
      {"giraffe", 0, 0, 0, kForward, -1, -1, -1, -1},
      {"giraffe", HELPC_CONTENTS, 0, 0, kBackward, -1, -1, -1, -1},
      {"", 0, 0, 0, kForward, -1, -1, -1, -1},
      {"\xff", 0, 0, 0, kForward, -1, -1, -1, -1},  // not UTF-8: U+FFFD, which no page holds
  };
  for (const auto& [words, section, line, column, forward, want_section, want_line, want_from, want_to] : cases) {
    helpc_match m = {-9, -9, -9, -9};
    const int found = helpc_web_search(Handle, words, section, line, column, forward, &m);
    const std::string from = std::string(words) + " from " + std::to_string(section) + ":" + std::to_string(line) +
                             ":" + std::to_string(column) + (forward ? " on" : " back");
    if (want_section < 0) {
      EXPECT_EQ(found, 0) << from;
    } else {
      EXPECT_EQ(found, 1) << from;
      EXPECT_EQ(std::tuple(m.section, m.line, m.from, m.to), std::tuple(want_section, want_line, want_from, want_to))
          << from;
    }
  }
}

TEST_F(WebCalls, SearchRefusesWhatIsNotThere) {
  helpc_match m;
  EXPECT_EQ(helpc_web_search(nullptr, "a", 0, 0, 0, 1, &m), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search(Handle, nullptr, 0, 0, 0, 1, &m), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search(Handle, "a", 3, 0, 0, 1, &m), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search(Handle, "a", -2, 0, 0, 1, &m), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search(Handle, "a", 0, -1, 0, 1, &m), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search(Handle, "a", 0, 0, 0, 1, nullptr), HELPC_E_ARGUMENT);
}

// Line, first cell and the cell after the last of a match.
using Marks = std::vector<std::tuple<int, int, int>>;

Marks MarksOf(helpc_file* file, const char* words, int section) {
  const int count = helpc_web_page_matches(file, words, section, nullptr, 0);
  if (count < 0) return {{count, count, count}};
  std::vector<helpc_match> found(static_cast<std::size_t>(count), helpc_match{-9, -9, -9, -9});
  EXPECT_EQ(helpc_web_page_matches(file, words, section, found.data(), count), count);
  Marks marks;
  for (const helpc_match& m : found) {
    EXPECT_EQ(m.section, section) << words;
    marks.emplace_back(m.line, m.from, m.to);
  }
  return marks;
}

TEST_F(WebCalls, EveryMatchOfAPageIsMarked) {
  // (words, page) -> the marks, in the order of lines and cells.
  const std::vector<std::tuple<const char*, int, Marks>> cases = {
      {"zebra", 0, {{3, 8, 13}, {3, 14, 19}}},  // letter case ignored, two in a line
      {"ZEBRA", 1, {{0, 31, 36}, {0, 44, 49}}},
      {"second", 0, {{0, 21, 27}}},              // the text of a link
      {"aa", 2, {{1, 0, 2}, {1, 2, 4}}},         // one after another, never overlapping
      {"\u2591\u2588", 0, {{2, 19, 21}}},       // glyphs, not bytes
      {"Sections", HELPC_CONTENTS, {{0, 12, 20}, {2, 8, 16}, {5, 8, 16}}},  // the contents, which it passes by
      {"giraffe", 2, {}},
      {"", 0, {}},
  };
  for (const auto& [words, section, want] : cases) EXPECT_EQ(MarksOf(Handle, words, section), want) << words;
}

TEST_F(WebCalls, MarksAreSnprintfStyleAndRefuseWhatIsNotThere) {
  helpc_match first[1] = {{-9, -9, -9, -9}};
  EXPECT_EQ(helpc_web_page_matches(Handle, "zebra", 0, first, 1), 2);  // two, of which the first is given
  EXPECT_EQ(std::tuple(first[0].section, first[0].line, first[0].from, first[0].to), std::tuple(0, 3, 8, 13));
  helpc_match m;
  EXPECT_EQ(helpc_web_page_matches(nullptr, "a", 0, &m, 1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_page_matches(Handle, nullptr, 0, &m, 1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_page_matches(Handle, "a", 3, &m, 1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_page_matches(Handle, "a", -2, &m, 1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_page_matches(Handle, "a", 0, &m, -1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_page_matches(Handle, "a", 0, nullptr, 1), HELPC_E_ARGUMENT);
}

}  // namespace
