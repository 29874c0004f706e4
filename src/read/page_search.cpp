#include "read/page_search.h"

namespace helpc::read {

std::u32string FoldedWords(std::u32string_view words) {
  std::u32string s(words);
  for (char32_t& c : s) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return s;
}

std::vector<PageMatch> SearchPage(const Page& page, std::u32string_view words) {
  std::vector<PageMatch> found;
  if (words.empty()) return found;
  const std::u32string folded = FoldedWords(words);
  std::u32string text;
  for (std::size_t line = 0; line < page.Lines.size(); ++line) {
    text.clear();
    for (const Cell& cell : page.Lines[line]) text += cell.Glyph;
    text = FoldedWords(text);
    for (std::size_t at = text.find(folded); at != std::u32string::npos; at = text.find(folded, at + folded.size())) {
      found.push_back({line, at, at + folded.size()});
    }
  }
  return found;
}

}  // namespace helpc::read
