// Fuzz target: a help file shown (fuzz/help_input.h: an input that begins
// with a backslash is a help source, and the help file is the one helpc
// writes from it). Every page of the display model (the contents and each
// section) is rendered as text, plain and coloured, and every file of the
// web site is made: the renderings are UTF-8 without a control character
// (but LF, and the ESC of colour escapes), every link's cells lie in its
// line, and every link leads to a page that is there. On a help file that
// helpc wrote, each section's page has a line for each body line, and its
// links lead, in order, to sections whose numbers pass 2 wrote behind a
// backslash and "<" or "[" in those lines, as a plain reading of the
// stored bytes finds them. The search across pages, which reads the stored
// bytes and makes a line's cells only where the words may stand, finds
// exactly the matches of a search of every page made, forward and backward,
// for pieces of the pages' own lines. Each page's lines, which the display
// model makes in one quick pass where it can, are those made the long way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "help_image.h"
#include "help_input.h"
#include "read/contents.h"
#include "read/cp437.h"
#include "read/page.h"
#include "read/page_search.h"
#include "preview.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "page_fuzzer: %s\n", what);
  std::abort();
}

// Whether `s` is UTF-8 holding no control character but LF, and ESC only
// as the start of a colour escape ESC [ digits and ; m when `escapes`.
bool Shown(const std::string& s, bool escapes) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch == 0x1b) {
      if (!escapes || i + 1 >= s.size() || s[i + 1] != '[') return false;
      i += 2;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
      if (i >= s.size() || s[i] != 'm') return false;
      ++i;
      continue;
    }
    const helpc::read::Utf8Char c = helpc::read::DecodeUtf8(s, i);
    if (c.Length == 0) return false;
    if (c.Value < 0x80 ? (c.Value < 32 && c.Value != '\n') || c.Value == 0x7f : c.Value < 0xA0) return false;
    // An overlong form is no UTF-8 either.
    if ((c.Length == 3 && c.Value < 0x800) || (c.Length == 4 && c.Value < 0x10000)) return false;
    i += c.Length;
  }
  return true;
}

void CheckPage(const helpc::read::Page& page, std::size_t sections) {
  using helpc::read::TextColours;
  for (const TextColours mode : {TextColours::kNone, TextColours::kAnsi16, TextColours::kTrueColour}) {
    if (!Shown(helpc::read::PageText(page, mode), mode != TextColours::kNone)) Fail("a page's text holds a control byte");
  }
  for (const helpc::read::PageLink& link : page.Links) {
    if (link.Target >= static_cast<int>(sections) || link.Target < -1) Fail("a link leads to no page");
    if (link.Line >= page.Lines.size() || link.From >= link.To || link.To > page.Lines[link.Line].size()) {
      Fail("a link's cells are not in its line");
    }
  }
}

// The link numbers of stored body lines, read plainly: every backslash
// directly followed by "<" or "[" and digits is a link to the section of
// that number (32767 is DUMMY, and a link without a number leads to no
// page either).
std::vector<int> StoredLinks(const std::vector<std::string>& strings) {
  std::vector<int> links;
  for (std::size_t k = 1; k < strings.size(); ++k) {
    const std::string& s = strings[k];
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
      if (s[i] != '\\' || (s[i + 1] != '<' && s[i + 1] != '[')) continue;
      long number = 0;
      std::size_t j = i + 2;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9' && number < 100000) number = number * 10 + (s[j++] - '0');
      links.push_back(j == i + 2 || number == 32767 ? -1 : static_cast<int>(number));
    }
  }
  return links;
}

// The page of section n against its lines made the long way: LineCells
// over the links that the scans from where pass 2 went on find, which
// FindLinks must find too.
void CheckQuickPass(const helpc::read::HelpContents& h, std::size_t n, const helpc::read::Page& page) {
  using namespace helpc::read;
  const SectionBody body = ReadSectionBody(h, n);
  if (body.Outcome != BodyOutcome::kRead) return;
  const int last = h.File.LastSectionShown();
  std::vector<PageLink> links;
  if (page.Lines.size() + 1 != body.Strings.size()) Fail("a page has other lines than its body");
  for (std::size_t k = 1; k < body.Strings.size(); ++k) {
    const std::string_view text = body.Strings[k].Text;
    const std::vector<FoundLink> rescanned = RescanLinks(text, last);
    const std::vector<FoundLink>& found = body.Strings[k].Links;
    bool same = found.size() == rescanned.size();
    for (std::size_t i = 0; same && i < found.size(); ++i) {
      same = found[i].Position == rescanned[i].Position && found[i].Kind == rescanned[i].Kind &&
             found[i].Number == rescanned[i].Number;
    }
    if (!same) Fail("FindLinks finds other links than the scans again from where pass 2 went on");
    const PageLine cells = LineCells(text, rescanned, k - 1, links);
    const PageLine& shown = page.Lines[k - 1];
    same = cells.size() == shown.size();
    for (std::size_t i = 0; same && i < cells.size(); ++i) {
      same = cells[i].Glyph == shown[i].Glyph && cells[i].Colour == shown[i].Colour && cells[i].Link == shown[i].Link;
    }
    if (!same) Fail("a line of a page is not the line made the long way");
  }
  bool same = links.size() == page.Links.size();
  for (std::size_t i = 0; same && i < links.size(); ++i) {
    const PageLink &a = links[i], &b = page.Links[i];
    same = a.Style == b.Style && a.Target == b.Target && a.Line == b.Line && a.From == b.From && a.To == b.To;
  }
  if (!same) Fail("the links of a page are not those made the long way");
}

using Hit = std::vector<std::size_t>;  // section, line, from, to

// Every match of `words`, going on from each match found, forward or backward.
std::vector<Hit> AcrossPages(const helpc::read::HelpContents& h, const std::u32string& words, bool forward) {
  using namespace helpc::read;
  std::vector<Hit> hits;
  const SearchWords prepared(words);
  SearchCursor cursor = StartSearchFromContents(h, forward, false);
  SearchHit hit;
  while (SearchPages(h, prepared, cursor, kNoSearchBound, hit) == SearchOutcome::kFound) {
    hits.push_back({hit.Section, hit.Match.Line, hit.Match.From, hit.Match.To});
    cursor = StartSearch({hit.Section, hit.Match.Line, hit.Match.From + (forward ? 1 : 0)}, forward, false);
  }
  return hits;
}

// The search across pages against every page searched, for a few pieces of
// the pages' lines (the input's bytes choose them).
void CheckSearch(const helpc::read::HelpContents& h, const std::vector<helpc::read::Page>& pages,
                 std::span<const unsigned char> data) {
  std::vector<std::u32string> words;
  for (std::size_t k = 0; k + 2 < data.size() && words.size() < 4; k += 3) {
    const helpc::read::Page& page = pages[data[k] % pages.size()];
    if (page.Lines.empty()) continue;
    const helpc::read::PageLine& line = page.Lines[data[k + 1] % page.Lines.size()];
    if (line.empty()) continue;
    const std::size_t from = data[k + 2] % line.size();
    const std::size_t length = 1 + (data[k + 2] >> 5) % 6;
    std::u32string w;
    for (std::size_t i = from; i < line.size() && i < from + length; ++i) w += line[i].Glyph;
    words.push_back(w);
  }
  for (const std::u32string& w : words) {
    std::vector<Hit> all;
    for (const helpc::read::Page& page : pages) {
      for (const helpc::read::PageMatch& m : helpc::read::SearchPage(page, w)) {
        all.push_back({static_cast<std::size_t>(page.Section), m.Line, m.From, m.To});
      }
    }
    if (AcrossPages(h, w, true) != all) Fail("the search across pages finds other matches than the pages show");
    const std::vector<Hit> backward(all.rbegin(), all.rend());
    if (AcrossPages(h, w, false) != backward) Fail("the search backward finds other matches than the pages show");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const helpc::fuzz::HelpInput input = helpc::fuzz::HelpInputOf(data, size);
  if (!input.Usable) return 0;
  const helpc::read::HelpContents contents = helpc::read::ReadHelpContents(std::span<const unsigned char>(input.Bytes));
  const std::size_t sections = contents.Sections.size();
  helpc::testing::HelpImage image;
  if (input.Compiled && !helpc::testing::DecodeHelpImage(input.Bytes, image).empty()) Fail("helpc wrote a broken file");
  CheckPage(helpc::read::ContentsPage(contents), sections);
  std::vector<helpc::read::Page> pages;
  for (std::size_t n = 0; n < sections; ++n) {
    const helpc::read::Page& page = pages.emplace_back(helpc::read::SectionPage(contents, n));
    CheckPage(page, sections);
    CheckQuickPass(contents, n, page);
    if (!input.Compiled) continue;
    const std::vector<std::string>& strings = image.Sections[n].Strings;
    if (page.Lines.size() != strings.size() - 1) Fail("a page has other lines than its section's body");
    // A link with no text has no cells and is not one of the page's links,
    // so those of the page are the stored ones with some left out.
    const std::vector<int> stored = StoredLinks(strings);
    std::size_t at = 0;
    for (const helpc::read::PageLink& link : page.Links) {
      while (at < stored.size() && stored[at] != link.Target) ++at;
      if (at == stored.size()) Fail("a page's links are not those its lines hold");
      ++at;
    }
  }
  if (!pages.empty()) CheckSearch(contents, pages, std::span<const unsigned char>(data, size));
  for (std::size_t i = 0; i < helpc::tool::SiteFileCount(contents); ++i) {
    helpc::StringSink file;
    helpc::tool::WriteSiteFile(contents, "help", i, file);
    if (!Shown(file.Written, false)) Fail("a page of the site holds a control byte");
  }
  return 0;
}
