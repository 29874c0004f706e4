// The search over a page's lines: which places it finds, and the letter
// case it ignores.
#include "read/page_search.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "read/cp437.h"

namespace helpc::read {
namespace {

Page PageOfLines(std::u32string title, const std::vector<std::u32string>& lines) {
  Page page;
  page.Section = 0;
  for (const char32_t c : title) AppendUtf8(page.Title, c);
  for (const std::u32string& text : lines) {
    PageLine line;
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
  EXPECT_EQ(FoldedWords(U"AZaz@[\u00C9\u00C7"), U"azaz@[\u00C9\u00C7");
}

}  // namespace
}  // namespace helpc::read
