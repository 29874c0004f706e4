// Search over the display model: where words stand in the lines of a page,
// letter case ignored as the view ignores it: A to Z match a to z, every
// other glyph (the accented letters of code page 437 among them) matches
// itself alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "read/page.h"

namespace helpc::read {

// The words as the search compares them: A to Z folded to a to z.
std::u32string FoldedWords(std::u32string_view words);

// A place where the words stand: cells From to To - 1 of line Line.
struct PageMatch {
  std::size_t Line = 0;
  std::size_t From = 0, To = 0;
};

// Every place in the lines of `page` (the title is no line) where `words`
// stand, in the order of lines and cells; in one line each match begins
// after the end of the one before. None for empty words.
std::vector<PageMatch> SearchPage(const Page& page, std::u32string_view words);

}  // namespace helpc::read
