// The search over a page's lines: which places it finds, and the letter
// case it ignores.
#include "read/page_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ground/records.h"
#include "read/contents.h"
#include "read/cp437.h"
#include "read/test_files.h"

namespace helpc::read {
namespace {

// Makes a page by hand, with no help file behind it, so that SearchPage can be tested apart from
// reading and escapes. The title goes in as UTF-8 and the lines as cells.
Page PageOfLines(std::u32string title, const std::vector<std::u32string>& lines) {
  Page page;
  page.Section = 0;
  for (const char32_t c : title) AppendUtf8(page.Title, c);
  for (const std::u32string& text : lines) {
    PageLine line;
    // One cell for each code point, so a cell number in the expected places is simply an index
    // into the text. Link -1 marks a cell that belongs to no link.
    for (const char32_t c : text) line.push_back({c, kDefaultColours, -1});
    page.Lines.push_back(std::move(line));
  }
  return page;
}

struct SearchCase {
  const char* What;
  std::u32string Words;
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> Found;  // line, from, to
};

TEST(PageSearch, FindsThePlacesOfTheWords) {
  const Page page = PageOfLines(U"Title", {U"Hello help", U"", U"aaaa HELP h\u00C9lp", U"caf\u00E9 CAF\u00C9"});
  const std::vector<SearchCase> cases = {
      {"each place, in order", U"help", {{0, 6, 10}, {2, 5, 9}}},
      {"A to Z fold both ways", U"hElLo", {{0, 0, 5}}},
      {"matches in a line do not overlap", U"aa", {{2, 0, 2}, {2, 2, 4}}},
      {"a letter beyond A to Z is not folded", U"h\u00E9lp", {}},
      {"it matches itself", U"\u00C9", {{2, 11, 12}, {3, 8, 9}}},
      {"blanks count", U"o h", {{0, 4, 7}}},
      {"the title is no line", U"title", {}},
      {"no words find nothing", U"", {}},
      {"words longer than any line", U"hello help and more", {}},
  };
  for (const SearchCase& c : cases) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> found;
    for (const PageMatch& m : SearchPage(page, c.Words)) found.emplace_back(m.Line, m.From, m.To);
    EXPECT_EQ(found, c.Found) << c.What;
  }
}

TEST(PageSearch, FoldsOnlyAToZ) {
  // @ and [ stand directly before A and after Z, so a range that is one too wide at either end
  // shows here.
  EXPECT_EQ(FoldedWords(U"AZaz@[\u00C9\u00C7"), U"azaz@[\u00C9\u00C7");
}

}  // namespace
}  // namespace helpc::read

namespace helpc::read {
namespace {

using test_support::Bytes;
using test_support::FileOf;

using Hit = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;  // section, line, from, to

// Every match page by page: each page made, then searched.
std::vector<Hit> PageByPage(const HelpContents& h, const std::u32string& words) {
  // The yardstick for the search across pages: sections go up, and SearchPage keeps the order of
  // lines and cells, so the hits come out in ascending order.
  std::vector<Hit> hits;
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    for (const PageMatch& m : SearchPage(SectionPage(h, n), words)) hits.emplace_back(n, m.Line, m.From, m.To);
  }
  return hits;
}

// Every match by the search across pages, each search going on from the
// match before, with `budget` a call.
std::vector<Hit> AcrossPages(const HelpContents& h, const std::u32string& words, bool forward, std::uint64_t budget,
                             SearchMemo* memo = nullptr) {
  std::vector<Hit> hits;
  const SearchWords prepared(words);
  // Without wrap the search ends in kNotFound after the last section; with it, the matches would
  // come round again and the loop would not end by itself.
  SearchCursor cursor = StartSearchFromContents(h, forward, false);
  // The bound turns a search that never ends into a failed comparison instead of a test that
  // hangs.
  for (int calls = 0; calls < 100000; ++calls) {
    SearchHit hit;
    const SearchOutcome o = SearchPages(h, prepared, cursor, budget, hit, memo);
    if (o == SearchOutcome::kNotFound) break;
    // The cursor already stands at the next section to read, so the next call takes it as it is.
    if (o == SearchOutcome::kPaused) continue;
    hits.emplace_back(hit.Section, hit.Match.Line, hit.Match.From, hit.Match.To);
    // Forward takes a match beginning at the origin itself, so it must start one cell on or it
    // would find the same match again; backward takes only what begins before the origin. For "aa"
    // in "aaaa", going on from cell 1 must still give the match at 2, not one at 1.
    cursor = StartSearch({hit.Section, hit.Match.Line, hit.Match.From + (forward ? 1 : 0)}, forward, false);
  }
  return hits;
}

// Lines whose cells are not their bytes: escapes take bytes out, code lists
// put glyphs in, byte 0 shows a blank.
const std::vector<std::vector<std::string>> kTricky = {
    {"\\section One", "Hello \\<1 Next>es and more", "split\\(14)word \\(,4)x\\()y", "he\\{108*2}o w\\{111}rld",
     "back\\\\slash \\\\\\(14)z", "a \\<1 b\\>c> d \\[1 e\\]f]g", std::string("nul\0byte", 8), "aaaa AAAA aAaA"},
    {"\\section Two", "\\<1 Keys\\=Keyboard> Keys", "li\\<1 nk\\(4)ed> linked", "\\<0 x>\\[1 y]\\<1 z>xyz",
     "\\{104,101,108,108,111} hello", "bad \\(99 x \\{1-} y", "\\<12345", "\\\\{104} he"},
    {"\\section Three", "plain words with no escape", "", "Hello Nextes"},
};

// Every piece of every line as shown, and words that stand nowhere.
std::vector<std::u32string> WordsOf(const HelpContents& h) {
  // The pieces are taken from the cells shown, not the stored bytes, so some run across an escape:
  // "tw" of split\(14)word has five bytes between its letters in store.
  std::vector<std::u32string> words = {U"absent", U"zq", U"\u263A", U"\u00E9"};
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    for (const PageLine& line : SectionPage(h, n).Lines) {
      for (std::size_t from = 0; from < line.size(); ++from) {
        // Pieces of one to seven cells that end within the line: a line of four cells gives 4 + 3
        // + 2 + 1 = 10, an empty line none.
        for (std::size_t len = 1; len <= 7 && from + len <= line.size(); ++len) {
          std::u32string w;
          for (std::size_t k = from; k < from + len; ++k) w += line[k].Glyph;
          words.push_back(w);
        }
      }
    }
  }
  return words;
}

TEST(SearchPages, FindsWhatThePagesShow) {
  const Bytes file = FileOf(kTricky);
  const HelpContents h = ReadHelpContents(file);
  ASSERT_EQ(h.Sections.size(), 3u);
  for (const std::u32string& w : WordsOf(h)) {
    std::string shown;
    for (const char32_t c : w) AppendUtf8(shown, c);
    const std::vector<Hit> pages = PageByPage(h, w);
    EXPECT_EQ(AcrossPages(h, w, true, kNoSearchBound), pages) << shown;
    // Backward must find the very same matches in reverse, not matches counted anew from the end
    // of a line.
    const std::vector<Hit> backward(pages.rbegin(), pages.rend());
    EXPECT_EQ(AcrossPages(h, w, false, kNoSearchBound), backward) << shown;
    // A budget of one byte still reads a whole section, so the search pauses between sections and
    // has to go on from its cursor.
    EXPECT_EQ(AcrossPages(h, w, true, 1), pages) << shown << ", a section a call";
    // Both directions share this memo, so the backward search begins with what the forward one
    // left for the same words.
    SearchMemo memo;
    EXPECT_EQ(AcrossPages(h, w, true, kNoSearchBound, &memo), pages) << shown << ", with a memo";
    EXPECT_EQ(AcrossPages(h, w, false, kNoSearchBound, &memo), backward) << shown << ", backward with a memo";
  }
}

TEST(SearchPages, GoesRoundFromAnyPlace) {
  const Bytes file = FileOf(kTricky);
  const HelpContents h = ReadHelpContents(file);
  const SearchWords hello(U"hello");
  struct Case {
    const char* What;
    SearchPlace From;
    bool Forward, Wrap;
    SearchOutcome Outcome;
    Hit Found;
  };
  const std::vector<Case> cases = {
      {"forward from the place on", {0, 0, 0}, true, true, SearchOutcome::kFound, {0, 0, 0, 5}},
      {"past the first", {0, 0, 1}, true, true, SearchOutcome::kFound, {0, 2, 0, 5}},
      {"forward round the end", {2, 2, 1}, true, true, SearchOutcome::kFound, {0, 0, 0, 5}},
      {"forward, not round the end", {2, 2, 1}, true, false, SearchOutcome::kNotFound, {}},
      {"backward before the place", {1, 6, 0}, false, true, SearchOutcome::kFound, {1, 3, 6, 11}},
      {"backward round the start", {0, 0, 0}, false, true, SearchOutcome::kFound, {2, 2, 0, 5}},
      {"backward, not round the start", {0, 0, 0}, false, false, SearchOutcome::kNotFound, {}},
      {"a section that is not there", {3, 0, 0}, true, true, SearchOutcome::kNotFound, {}},
  };
  for (const Case& c : cases) {
    SearchCursor cursor = StartSearch(c.From, c.Forward, c.Wrap);
    SearchHit hit;
    const SearchOutcome o = SearchPages(h, hello, cursor, kNoSearchBound, hit);
    EXPECT_EQ(o, c.Outcome) << c.What;
    // Where nothing is found, the Found of the case is only a filler and is not compared.
    if (o == SearchOutcome::kFound) {
      EXPECT_EQ(Hit(hit.Section, hit.Match.Line, hit.Match.From, hit.Match.To), c.Found) << c.What;
    }
  }
  // Only the origin's own page holds the words, on the other side of the
  // place: the search comes round to it again.
  const SearchWords aaaa(U"aaaa");
  // The line shows "aaaa AAAA aAaA", with matches at 0, 5 and 10. Forward from cell 11 has passed
  // all three and comes round to the first; backward from the top of the section has none before
  // it and comes round to the last.
  const std::vector<Case> round = {
      {"forward, up to the place", {0, 6, 11}, true, true, SearchOutcome::kFound, {0, 6, 0, 4}},
      {"backward, from the place on", {0, 0, 0}, false, true, SearchOutcome::kFound, {0, 6, 10, 14}},
  };
  for (const Case& c : round) {
    SearchCursor cursor = StartSearch(c.From, c.Forward, c.Wrap);
    SearchHit hit;
    ASSERT_EQ(SearchPages(h, aaaa, cursor, kNoSearchBound, hit), c.Outcome) << c.What;
    EXPECT_EQ(Hit(hit.Section, hit.Match.Line, hit.Match.From, hit.Match.To), c.Found) << c.What;
  }
}

TEST(SearchPages, WordsThatAreNoUtf8AreRefused) {
  EXPECT_EQ(SearchWordsOf("caf\xC3\xA9"), std::u32string(U"caf\u00E9"));
  // C3 opens a sequence of two bytes and the second is missing; the sound "caf" before it is not
  // kept.
  EXPECT_EQ(SearchWordsOf("caf\xC3"), std::nullopt);
  // These bytes would spell U+D800, a surrogate, which UTF-8 does not allow.
  EXPECT_EQ(SearchWordsOf("\xED\xA0\x80"), std::nullopt);
  // Empty input is valid UTF-8: it gives empty words, which is not the same answer as a refusal.
  EXPECT_EQ(SearchWordsOf(""), std::u32string());
}

}  // namespace
}  // namespace helpc::read
