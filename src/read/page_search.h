// Search over the display model: where words stand in the lines of a page,
// letter case ignored as the view ignores it: A to Z match a to z, every
// other glyph (the accented letters of code page 437 among them) matches
// itself alone.
//
// One search serves every reader (the terminal's view, the C API, the
// browser): SearchPage finds the places on one page that is already made;
// SearchPages goes across the pages of a file, forward or backward from any
// place, round the end to the place again if asked, for a bounded amount of
// work a call, and leaves a cursor to go on from. It reads the stored bytes
// of each body once, with the letter case folded, and makes the cells of a
// line only where the words may stand in it, so that it runs at the speed of
// the bytes, not of the pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read/contents.h"
#include "read/page.h"

namespace helpc::read {

// The words as the search compares them: A to Z folded to a to z.
std::u32string FoldedWords(std::u32string_view words);

// The words of a search given as UTF-8, as glyphs: nothing when the bytes are
// not UTF-8 (such words are refused whole, never searched for in part).
std::optional<std::u32string> SearchWordsOf(std::string_view utf8);

// A place where the words stand: cells From to To - 1 of line Line.
struct PageMatch {
  std::size_t Line = 0;
  std::size_t From = 0, To = 0;
};

// Every place in the lines of `page` (the title is no line) where `words`
// stand, in the order of lines and cells; in one line each match begins
// after the end of the one before. None for empty words.
std::vector<PageMatch> SearchPage(const Page& page, std::u32string_view words);

// The words of a search across pages, prepared once: folded, as the bytes of
// the code page that show them.
class SearchWords {
 public:
  explicit SearchWords(std::u32string_view words);
  bool Empty() const { return Glyphs.empty(); }
  // False when no page can show them: empty, or a glyph no byte shows.
  bool CanMatch() const { return !Glyphs.empty() && Showable; }
  const std::u32string& Folded() const { return Glyphs; }

 private:
  friend class BodySearch;
  std::u32string Glyphs;       // folded
  std::string Bytes;           // the same as folded code-page bytes
  bool Showable = true;        // every glyph is one that some byte shows
  std::size_t Anchor = 0;      // the position in Bytes that the scan looks for
};

// A place in the pages: a cell of a line of a section.
struct SearchPlace {
  std::size_t Section = 0;
  std::size_t Line = 0;
  std::size_t Cell = 0;
};

// Where a search across pages stands. Forward, it finds the first match
// beginning at Origin or after it; backward, the last one beginning before
// it. It goes through the sections after (before) the origin's, and with
// Wrap round the end (the start) back to the origin's section, up to the
// place. Made by StartSearch, moved on by SearchPages.
struct SearchCursor {
  SearchPlace Origin;
  bool Forward = true;
  bool Wrap = true;
  std::size_t Step = 0;  // sections gone through; the next is Origin.Section + Step (- Step backward), round the end
};

// A search from `origin`: forward or backward, round the end or not.
SearchCursor StartSearch(SearchPlace origin, bool forward, bool wrap);

// The search from the contents page, which is searched no more than a title
// is: forward from the first section's top, backward from the last
// section's end.
SearchCursor StartSearchFromContents(const HelpContents& h, bool forward, bool wrap);

enum class SearchOutcome {
  kFound,     // `hit` is the match; the cursor stands past its section
  kNotFound,  // every section the cursor covers was searched
  kPaused,    // the call's bound was reached: call again with the cursor to go on
  kChanged,   // the file changed since it was opened: its pages cannot be searched
  kFailed,    // a body could not be read (the source's Problem() says why)
};

struct SearchHit {
  std::size_t Section = 0;
  PageMatch Match;
};

// What a caller that searches on from each match found keeps between calls
// (a viewer's "next", the C API's search from a place): every match of the
// section of the last match, so that the next call need not read it again.
struct SearchMemo {
  std::u32string Words;
  std::size_t Section = static_cast<std::size_t>(-1);
  std::vector<PageMatch> Matches;
};

// Goes on with the search of `cursor` for `words` in the pages of `h`:
// reads whole sections until it finds a match, has searched every section,
// or has read `budget` bytes of bodies (at least one section a call, at most
// 64000 bytes more than the budget). Sections whose body was not sound when
// the file was opened show no lines and are passed over; a body that cannot
// be read again as it was then ends the search (the cursor stays at its
// section).
SearchOutcome SearchPages(const HelpContents& h, const SearchWords& words, SearchCursor& cursor,
                          std::uint64_t budget, SearchHit& hit, SearchMemo* memo = nullptr);

// No bound: the whole search in one call.
inline constexpr std::uint64_t kNoSearchBound = static_cast<std::uint64_t>(-1);

}  // namespace helpc::read
