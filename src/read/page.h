// The display model: how a page of a help file looks to its reader, defined
// once for every rendering (the terminal, the text listing, the web site).
//
// A page is one section: its name as written in the heading line is its
// title, and its body lines are its lines. A line is a row of cells, one
// glyph each, with a foreground and a background colour of the 16-colour
// text-mode palette and, for the cells of a link, the link they belong to.
// The cells are made from the stored line by the compiler's own scanners:
// the body scan finds the attributes, code lists and links, the name
// scanner reads the text of each link, and the links' numbers are those
// that the contents reader found. docs/display.md describes the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read/contents.h"

namespace helpc::read {

struct Rgb {
  std::uint8_t R, G, B;
};

// The palette of the text screen, numbers 0 to 15, with the VGA's colours.
inline constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

struct Colours {
  std::uint8_t Foreground = 7;
  std::uint8_t Background = 0;
  bool operator==(const Colours&) const = default;
};

inline constexpr Colours kDefaultColours{7, 0};      // light grey on black, where every line starts
inline constexpr Colours kAngleLinkColours{0, 3};    // a link \<...>: black on cyan
inline constexpr Colours kSquareLinkColours{0, 2};   // a link \[...]: black on green
inline constexpr Colours kHeadingColours{14, 0};     // an area's heading on the contents page
inline constexpr Colours kSelectedLinkColours{0, 15};  // the link the terminal's cursor is on

enum class LinkStyle : std::uint8_t { kAngle, kSquare };

struct Cell {
  char32_t Glyph = U' ';
  Colours Colour;
  int Link = -1;  // index into the page's links, or -1
};

using PageLine = std::vector<Cell>;

// The page that `view` and `html` show in place of a section: the contents.
inline constexpr int kContentsPage = -1;

struct PageLink {
  LinkStyle Style = LinkStyle::kAngle;
  int Target = -1;  // the section it leads to, or -1: a DUMMY link, a faulty number
  std::size_t Line = 0;
  std::size_t From = 0, To = 0;  // its cells, From to To - 1, in that line
};

struct Page {
  int Section = kContentsPage;  // the section shown, or kContentsPage
  std::string Title;            // UTF-8
  std::vector<PageLine> Lines;
  std::vector<PageLink> Links;  // in the order of their lines and cells
  // kRead, or why the section's body shows no lines: a fault, which the
  // renderings tell as one (the page holds no text in its place).
  BodyOutcome Body = BodyOutcome::kRead;
};

// The title of section n: its name as its heading line writes it (the name
// scanner's reading of it, blanks at both ends dropped), or "section N"
// when the file has none.
std::string SectionTitle(const HelpContents& h, std::size_t n);

// The page of section n (n < h.Sections.size()).
Page SectionPage(const HelpContents& h, std::size_t n);

// The contents: for each area its sections, each as a link; the sections
// that no area holds (in a damaged file) at the end.
Page ContentsPage(const HelpContents& h);

// The page of a stored body line alone, as its cells (for tests and the
// fuzzer): `links` are those the contents reader found in it.
PageLine LineCells(std::string_view text, const std::vector<FoundLink>& links, std::size_t line_index,
                   std::vector<PageLink>& page_links);

// The cells of stored body lines, one line after another, as LineCells
// makes them from the links FindLinks finds, in one pass over the bytes of
// nearly every line. It keeps what it needs from line to line.
class QuickLine;
class StoredLineCells {
 public:
  explicit StoredLineCells(int last_section);
  ~StoredLineCells();
  StoredLineCells(const StoredLineCells&) = delete;
  StoredLineCells& operator=(const StoredLineCells&) = delete;
  void Make(std::string_view text, std::size_t line_index, std::vector<PageLink>& page_links, PageLine& out);

 private:
  std::unique_ptr<QuickLine> Quick;
  int LastSection;
};

// A run of cells alike in colours and link.
struct CellRun {
  std::size_t From = 0, To = 0;
  Colours Colour;
  int Link = -1;
};
std::vector<CellRun> RunsOf(const PageLine& line);

// The end of the run of cells alike in colours and link that begins at
// cell `from` (< line.size()) of a line.
inline std::size_t RunEnd(const PageLine& line, std::size_t from) {
  const auto key = [](const Cell& c) {
    return std::uint64_t{c.Colour.Foreground} | std::uint64_t{c.Colour.Background} << 8 |
           std::uint64_t{static_cast<std::uint32_t>(c.Link)} << 16;
  };
  const Cell* cells = line.data();
  const std::size_t n = line.size();
  const std::uint64_t k = key(cells[from]);
  std::size_t to = from + 1;
  while (to < n && key(cells[to]) == k) ++to;
  return to;
}

// The number of the ANSI colour (0 to 7) nearest to a palette number's low
// three bits: the text screen orders the colour bits blue, green, red, the
// ANSI colours red, green, blue. Bit 3, the bright half of the palette, is
// the caller's to add.
inline int AnsiColourOf(std::uint8_t palette) {
  return ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2);
}

// The glyphs of cells From to To - 1 as UTF-8.
std::string Utf8Of(const PageLine& line, std::size_t from, std::size_t to);

// The section that SECTION names on the command line: a name, normalised as
// the compiler normalises section names, or else a section number.
std::optional<std::size_t> FindSectionNamed(const HelpContents& h, std::string_view section);

}  // namespace helpc::read
