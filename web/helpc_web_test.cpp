// The browser's reader on the machine that builds it: a page's markup is
// what the display model renders, whether the file was handed in whole or
// read by its tables with each heading and body handed in as fetched; the
// bytes of bodies are kept up to their bound; every match of a page is
// marked as hlptool view marks it.
#include "helpc_web.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "read/contents.h"
#include "read/page.h"
#include "read/page_html.h"
#include "read/page_search.h"
#include "hlptool_fixture.h"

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
    Handle = helpc_web_new(static_cast<double>(File.size()), 0);
    ASSERT_NE(Handle, nullptr);
    ASSERT_EQ(helpc_web_put(Handle, 0, File.data(), File.size(), 1), HELPC_OK);
    ASSERT_EQ(helpc_web_read(Handle, 0), HELPC_OK);
  }
  void TearDown() override { helpc_web_free(Handle); }

  std::string Html(int section) {
    std::string s(helpc_web_page_html(Handle, section, nullptr, 0), '\0');
    helpc_web_page_html(Handle, section, s.data(), s.size() + 1);
    return s;
  }

  Bytes File;
  helpc_web_file* Handle = nullptr;
};

TEST_F(WebCalls, PageMarkupIsTheDisplayModelsOwn) {
  const helpc::read::HelpContents h = helpc::read::ReadHelpContents(File);
  EXPECT_EQ(Html(HELPC_CONTENTS), helpc::read::PageLinesHtml(helpc::read::ContentsPage(h)));
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    EXPECT_EQ(Html(static_cast<int>(n)), helpc::read::PageLinesHtml(helpc::read::SectionPage(h, n))) << n;
  }
  const std::string first = Html(0);
  EXPECT_NE(first.find("<span class=\"ce1\">Yellow on blue</span>"), std::string::npos) << first;
  EXPECT_NE(first.find("<a class=\"c03\" href=\"s1.html\">Second</a>"), std::string::npos) << first;
  EXPECT_NE(first.find("<a class=\"c02\" href=\"s2.html\">third</a>"), std::string::npos) << first;
  EXPECT_NE(first.find("A &amp; B &lt; C &gt; D &quot;E&quot; \u263A\u2591\u2588"), std::string::npos) << first;
  EXPECT_NE(first.find("<span class=\"c03\">nowhere</span>"), std::string::npos) << first;  // DUMMY: no link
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
  EXPECT_NE(rules.find(".ce1 { color: #ffff55; background-color: #0000aa; }\n"), std::string::npos);
  EXPECT_NE(rules.find(".c70 { color: #aaaaaa; background-color: #000000; }\n"), std::string::npos);
}

// Line, first cell and the cell after the last of a match.
using Marks = std::vector<std::tuple<int, int, int>>;

Marks MarksOf(helpc_web_file* file, const char* words, int section) {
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

std::string Text(size_t (*call)(const helpc_web_file*, int, char*, size_t), const helpc_web_file* f, int n) {
  std::string s(call(f, n, nullptr, 0), '\0');
  call(f, n, s.data(), s.size() + 1);
  return s;
}

std::vector<std::string> FaultsOf(const helpc_web_file* f) {
  std::vector<std::string> out;
  for (int i = 0; i < helpc_web_fault_count(f); ++i) {
    double at = -1;
    std::string what(helpc_web_fault(f, i, &at, nullptr, 0), '\0');
    helpc_web_fault(f, i, &at, what.data(), what.size() + 1);
    out.push_back(std::to_string(static_cast<long long>(at)) + ": " + what);
  }
  return out;
}

// Read by its tables, the file hands in its tail, then its headings, then
// a body at a time; the pages and faults are then those of the file read
// whole, and nothing is shown of a body not handed in.
TEST_F(WebCalls, ReadByTablesPieceByPiece) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "sound");
    Bytes bytes = File;
    if (damaged) bytes[File.size() - 11] = 0x80;  // the high byte of section 2's Identifier
    helpc_web_file* whole = helpc_web_new(static_cast<double>(bytes.size()), 0);
    helpc_web_put(whole, 0, bytes.data(), bytes.size(), 1);
    EXPECT_EQ(helpc_web_read(whole, 0), HELPC_OK);  // a damaged file too: its faults are listed
    EXPECT_EQ(helpc_web_fault_count(whole) > 0, damaged);

    helpc_web_file* f = helpc_web_new(static_cast<double>(bytes.size()), 100);
    const std::size_t tail = bytes.size() - (10 + 3 * 8 + 4 * 2);
    ASSERT_EQ(helpc_web_put(f, static_cast<double>(tail), bytes.data() + tail, bytes.size() - tail, 1), HELPC_OK);
    EXPECT_EQ(helpc_web_read(f, 1), HELPC_OK);
    ASSERT_EQ(helpc_web_section_count(f), 3);
    int first = -9, need = -9;
    EXPECT_EQ(helpc_web_take_headings(f, &first, &need), 3);
    EXPECT_EQ(std::tuple(first, need), std::tuple(0, 0));  // not even its length byte
    for (int n = 0; n < 3; ++n) {
      double offset = -1;
      int size = -1;
      ASSERT_EQ(helpc_web_body(f, n, &offset, &size), HELPC_OK);
      const auto at = static_cast<std::size_t>(offset);
      helpc_web_put(f, offset, bytes.data() + at, 1, 1);
      EXPECT_EQ(helpc_web_take_headings(f, &first, &need), 3 - n);
      EXPECT_EQ(std::tuple(first, need), std::tuple(n, 1 + bytes[at]));
      helpc_web_put(f, offset, bytes.data() + at, static_cast<std::size_t>(need), 1);
    }
    EXPECT_EQ(helpc_web_take_headings(f, &first, &need), 0);
    EXPECT_EQ(Text(helpc_web_page_html, f, HELPC_CONTENTS), Text(helpc_web_page_html, whole, HELPC_CONTENTS));
    EXPECT_EQ(Text(helpc_web_title, f, 1), "Second");
    EXPECT_EQ(helpc_web_find_name(f, "third"), 2);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(helpc_web_page_html(f, n, nullptr, 0), 0u) << n;  // its body not taken
      EXPECT_EQ(helpc_web_take_body(f, n), HELPC_E_READ) << n;
      double offset = -1;
      int size = -1;
      helpc_web_body(f, n, &offset, &size);
      helpc_web_put(f, offset, bytes.data() + static_cast<std::size_t>(offset), static_cast<std::size_t>(size), 0);
      EXPECT_EQ(helpc_web_has(f, offset, size), 1);
      EXPECT_EQ(helpc_web_take_body(f, n), 1) << n;
      EXPECT_EQ(Text(helpc_web_page_html, f, n), Text(helpc_web_page_html, whole, n)) << n;
      EXPECT_EQ(Text(helpc_web_page_text, f, n), Text(helpc_web_page_text, whole, n)) << n;
    }
    EXPECT_EQ(FaultsOf(f), FaultsOf(whole));
    EXPECT_EQ(damaged, !FaultsOf(f).empty());
    // 100 bytes of bodies are kept: the first body (94 bytes) was dropped
    // for the later ones, but its page, made before, still shows, and the
    // tables and headings stay.
    double offset = -1;
    int size = -1;
    helpc_web_body(f, 0, &offset, &size);
    EXPECT_EQ(helpc_web_has(f, offset, size), 0);
    EXPECT_EQ(helpc_web_has(f, static_cast<double>(tail), static_cast<double>(bytes.size() - tail)), 1);
    helpc_web_free(f);
    helpc_web_free(whole);
  }
}

TEST_F(WebCalls, NamesIdentifiersAreasAndRefusals) {
  const Bytes with_id = Compile(Source({"\\area 1", "\\section One", "a", "\\area 2", "\\section Two\\'42'", "b"}));
  helpc_web_file* f = helpc_web_new(static_cast<double>(with_id.size()), 0);
  helpc_web_put(f, 0, with_id.data(), with_id.size(), 1);
  ASSERT_EQ(helpc_web_read(f, 0), HELPC_OK);
  EXPECT_EQ(helpc_web_find_identifier(f, 42), 1);
  EXPECT_EQ(helpc_web_find_identifier(f, 7), -1);
  EXPECT_EQ(helpc_web_find_name(f, "  two "), 1);
  EXPECT_EQ(helpc_web_find_name(f, "1"), 1);
  EXPECT_EQ(helpc_web_find_name(f, "three"), -1);
  EXPECT_EQ(helpc_web_area_count(f), 2);
  int first = -9, last = -9;
  EXPECT_EQ(helpc_web_area(f, 2, &first, &last), HELPC_OK);
  EXPECT_EQ(std::tuple(first, last), std::tuple(1, 1));
  EXPECT_EQ(helpc_web_area(f, 3, &first, &last), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_read(f, 0), HELPC_E_ARGUMENT);  // read once
  EXPECT_EQ(helpc_web_put(f, 1, with_id.data(), with_id.size(), 0), HELPC_E_ARGUMENT);  // past its end
  EXPECT_EQ(helpc_web_put(f, 0.5, with_id.data(), 1, 0), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_new(-1, 0), nullptr);
  helpc_web_free(f);
  // Bytes missing when the file is read whole: a read failure, not faults.
  helpc_web_file* g = helpc_web_new(static_cast<double>(with_id.size()), 0);
  EXPECT_EQ(helpc_web_read(g, 0), HELPC_E_READ);
  helpc_web_free(g);
}

TEST_F(WebCalls, PageModelAsJson) {
  const std::string j = Text(helpc_web_page_json, Handle, 0);
  // The first line: its runs in the page's colours, the link and its run.
  EXPECT_EQ(j.substr(0, 128), "{\"lines\":[[{\"from\":0,\"to\":14,\"foreground\":14,\"background\":1,\"link\":-1,"
                              "\"text\":\"Yellow on blue\"},{\"from\":14,\"to\":21,\"foreground\":7");
  EXPECT_NE(j.find("\"text\":\"A & B < C > D \\\"E\\\" \u263A\u2591\u2588\"}"), std::string::npos) << j;
  EXPECT_NE(j.find("\"links\":[{\"target\":1,\"square\":false,\"line\":0,\"from\":21,\"to\":27},"
                   "{\"target\":2,\"square\":true,"), std::string::npos) << j;
  EXPECT_EQ(helpc_web_page_json(Handle, 3, nullptr, 0), 0u);
}

// The search across pages, a step at a time: {words, from section, line,
// column, direction} -> the match found (section, line, cells), or none.
int SearchAll(helpc_web_file* f, const char* words, int section, int line, int column, int forward, helpc_match& m,
              std::vector<int>* needed = nullptr, const Bytes* bytes = nullptr) {
  EXPECT_EQ(helpc_web_search_start(f, words, section, line, column, forward), HELPC_OK);
  for (int calls = 0; calls < 1000; ++calls) {
    int need = -9;
    const int r = helpc_web_search_step(f, 1, &m, &need);  // a body a call
    if (r != 2) return r;
    if (need >= 0 && needed != nullptr) {
      needed->push_back(need);
      double offset = -1;
      int size = -1;
      helpc_web_body(f, need, &offset, &size);
      helpc_web_put(f, offset, bytes->data() + static_cast<std::size_t>(offset), static_cast<std::size_t>(size), 0);
    }
  }
  return -99;
}

TEST_F(WebCalls, SearchGoesOnFromAPlaceAndRoundAgain) {
  constexpr int kForward = 1, kBackward = 0;
  const std::vector<std::tuple<const char*, int, int, int, int, int, int, int, int>> cases = {
      {"zebra", 0, 0, 0, kForward, 0, 3, 8, 13},     // the first, letter case ignored
      {"zebra", 0, 3, 9, kForward, 0, 3, 14, 19},    // just after it: the next on that line
      {"ZEBRA", 0, 3, 15, kForward, 1, 0, 31, 36},   // on through the later sections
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
      {"", 0, 0, 0, kForward, -1, -1, -1, -1},
      {"\xff", 0, 0, 0, kForward, -1, -1, -1, -1},  // not UTF-8: refused
  };
  for (const auto& [words, section, line, column, forward, want_section, want_line, want_from, want_to] : cases) {
    const std::string from = std::string(words) + " from " + std::to_string(section) + ":" + std::to_string(line) +
                             ":" + std::to_string(column) + (forward ? " on" : " back");
    // Read whole, and read by the tables with each body handed in when
    // the search asks for it: the same match.
    for (const bool by_tables : {false, true}) {
      helpc_web_file* f = Handle;
      std::vector<int> needed;
      if (by_tables) {
        f = helpc_web_new(static_cast<double>(File.size()), 0);
        const std::size_t tail = File.size() - (10 + 3 * 8 + 4 * 2);
        helpc_web_put(f, static_cast<double>(tail), File.data() + tail, File.size() - tail, 1);
        ASSERT_EQ(helpc_web_read(f, 1), HELPC_OK);
      }
      helpc_match m = {-9, -9, -9, -9};
      const int found = SearchAll(f, words, section, line, column, forward, m, by_tables ? &needed : nullptr, &File);
      if (want_section < 0) {
        EXPECT_EQ(found, 0) << from;
      } else {
        EXPECT_EQ(found, 1) << from;
        EXPECT_EQ(std::tuple(m.section, m.line, m.from, m.to), std::tuple(want_section, want_line, want_from, want_to))
            << from << (by_tables ? " by tables" : "");
      }
      if (by_tables) {
        // Each body asked for once, and only where the search went.
        std::vector<int> sorted = needed;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << from << " needed " << ::testing::PrintToString(needed);
        if (found == 1) {
          EXPECT_NE(std::find(needed.begin(), needed.end(), m.section), needed.end()) << from;
        }
        helpc_web_free(f);
      }
    }
  }
  helpc_match m;
  int need;
  EXPECT_EQ(helpc_web_search_step(Handle, 1, &m, nullptr), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search_start(Handle, "a", 3, 0, 0, 1), HELPC_E_ARGUMENT);
  EXPECT_EQ(helpc_web_search_start(nullptr, "a", 0, 0, 0, 1), HELPC_E_ARGUMENT);
  helpc_web_file* fresh = helpc_web_new(1, 0);
  EXPECT_EQ(helpc_web_search_step(fresh, 1, &m, &need), HELPC_E_ARGUMENT);  // not read, no search
  helpc_web_free(fresh);
}

}  // namespace
