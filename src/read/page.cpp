#include "read/page.h"

#include <algorithm>
#include <array>

#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"
#include "read/cp437.h"
#include "read/heading.h"
#include "scan/arguments.h"
#include "scan/body_scan.h"
#include "scan/name.h"

namespace helpc::read {

namespace {

// Collects the glyphs of a name as it is written: the characters as they
// stand, \\, \> and \] as the one character, a code list as its characters,
// an attribute as nothing. An escape that collects nothing (\'n', an invalid
// one) shows as written. For a link the text ends at \=, where its target
// would begin.
class WrittenName final : public NameEvents {
 public:
  WrittenName(const Text& line, bool stop_at_target) : Line(line), StopAtTarget(stop_at_target) {}

  void Plain(int from, int to) override { Raw(from, to); }
  void Escaped(int, unsigned char ch) override { Put(ch); }
  void CodeList(int, int, const Text& chars) override {
    for (int i = 1; i <= chars.Length(); ++i) Put(chars.At(i));
  }
  // Once Stopped is set, Put drops whatever the scan still reports. With StopAtTarget false, as
  // for titles, \= shows as written.
  void Target(int escape) override {
    if (StopAtTarget) {
      Stopped = true;
    } else {
      Raw(escape, escape + 2);
    }
  }
  void Uncollected(int escape, int end) override { Raw(escape, end); }

  std::u32string Glyphs;

 private:
  void Put(unsigned char ch) {
    if (!Stopped) Glyphs += Cp437Glyph(ch);
  }
  void Raw(int from, int to) {
    // Positions count from 1 and to is one past the last; the second test cuts off an escape whose
    // end lies past the line.
    for (int q = from; q < to && q <= Line.Length(); ++q) Put(Line.At(q));
  }

  // Held by reference, so the Text must outlive this object.
  const Text& Line;
  bool StopAtTarget;
  bool Stopped = false;
};

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// Turns the escapes that the body scan meets into cells, and the text
// between them into a glyph each.
class LineBuilder final : public BodyEvents {
 public:
  LineBuilder(ScanState& s, const std::vector<FoundLink>& links, std::size_t line_index,
              std::vector<PageLink>& page_links)
      : S(s), Line(s.CurrentLine), Links(links), LineIndex(line_index), PageLinks(page_links) {}

  void Attribute(int escape, int end, int foreground, int background) {
    // The text before the escape must become cells while Current still holds the old colours.
    Shown(Done, escape);
    if (Malformed()) {
      Raw(escape, end);
    } else if (foreground < 0 && background < 0) {
      Current = kDefaultColours;  // \()
    } else {
      // A negative value leaves that one colour as it was.
      if (foreground >= 0) Current.Foreground = static_cast<std::uint8_t>(foreground);
      if (background >= 0) Current.Background = static_cast<std::uint8_t>(background);
    }
    Done = end;
  }

  void CodeList(int escape, int end, const Text& chars) {
    Shown(Done, escape);
    if (Malformed()) {
      Raw(escape, end);
    } else {
      for (int i = 1; i <= chars.Length(); ++i) Put(chars.At(i), Current, -1);
    }
    Done = end;
  }

  // start is the position after the bracket. In "Hello \<1 Next>" the escape is at 7 and start is
  // 9; with a section number found there, text_from passes the digit to 10 and the blank to 11, so
  // "Next" fills cells 6 to 9, giving From 6 and To 10.
  void Link(int escape, int start, const Text&, int& p) {
    Shown(Done, escape);
    const unsigned char bracket = Line.At(start - 1);
    const unsigned char closing = bracket == '<' ? '>' : ']';
    PageLink link;
    link.Style = bracket == '<' ? LinkStyle::kAngle : LinkStyle::kSquare;
    link.Line = LineIndex;
    // The number that pass 2 inserted, with its blank, is not shown.
    int text_from = start;
    const auto info = std::find_if(Links.begin(), Links.end(), [&](const FoundLink& l) { return l.Position == start; });
    if (info != Links.end() && info->Kind != LinkKind::kNoNumber) {
      while (text_from <= Line.Length() && IsDigit(Line.At(text_from))) ++text_from;
      if (info->Kind != LinkKind::kCut) ++text_from;  // the blank
      if (info->Kind == LinkKind::kSection) link.Target = static_cast<int>(info->Number);
    }
    WrittenName text(Line, true);
    if (text_from <= Line.Length()) {
      int q = text_from;
      int identifier = -1;
      ScanName(S, q, closing, false, identifier, text);
    }
    // Clears what scanning the link may have left behind; otherwise Malformed() would blame the
    // next escape for it and show that one as written.
    S.ErrorSeen = false;
    const Colours colours = link.Style == LinkStyle::kAngle ? kAngleLinkColours : kSquareLinkColours;
    link.From = Cells.size();
    // Taken before the push_back below, so it is the place the link will get in the page's list. A
    // link without visible text gets neither cells nor an entry.
    const int index = text.Glyphs.empty() ? -1 : static_cast<int>(PageLinks.size());
    for (const char32_t g : text.Glyphs) Cells.push_back({g, colours, index});
    link.To = Cells.size();
    if (index >= 0) PageLinks.push_back(link);
    Done = p <= Line.Length() ? p + 1 : p;  // the closing character is not shown
  }

  PageLine Finish() {
    // Adds the text after the last escape, or the whole line if it has none; the + 1 is there
    // because to is exclusive. Cells is moved out, so call this once.
    Shown(Done, Line.Length() + 1);
    return std::move(Cells);
  }

 private:
  // Whether the scanner reported the escape just scanned as malformed (only
  // a damaged file holds one); such an escape shows as written.
  bool Malformed() {
    const bool bad = S.ErrorSeen;
    S.ErrorSeen = false;
    return bad;
  }

  void Put(unsigned char ch, Colours colours, int link) { Cells.push_back({Cp437Glyph(ch), colours, link}); }

  // Text between escapes: every byte its glyph, except that a doubled
  // backslash, which the body scan passes over as no escape, shows as one.
  void Shown(int from, int to) {
    for (int q = from; q < to; ++q) {
      const unsigned char ch = Line.At(q);
      if (ch == '\\' && q + 1 < to && Line.At(q + 1) == '\\') ++q;
      Put(ch, Current, -1);
    }
  }

  void Raw(int from, int to) {
    for (int q = from; q < to && q <= Line.Length(); ++q) Put(Line.At(q), Current, -1);
  }

  ScanState& S;
  const Text& Line;
  const std::vector<FoundLink>& Links;
  std::size_t LineIndex;
  std::vector<PageLink>& PageLinks;
  PageLine Cells;
  Colours Current = kDefaultColours;
  int Done = 1;  // the first position not yet turned into cells
};

// The glyph of every byte, looked up once.
const std::array<char32_t, 256>& GlyphTable() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = Cp437Glyph(static_cast<unsigned char>(b));
    return t;
  }();
  return table;
}

// The cells of a stored body line made in one pass over its bytes, with the
// same result as LineBuilder over the body scan with FindLinks' links, for
// every line whose links hold no backslash in their text (nearly every
// line): the body scan's escapes are met in the same order, attributes and
// code lists read by the compiler's own scanners, each link's number
// classified as FindLinks classifies it and its text taken as the bytes up
// to its closing character. Where no backslash stands in a link's text, the
// name scanner reads those bytes as they stand, and pass 2 found no link
// inside it, so that the links FindLinks finds are those the body scan
// meets. A line with a backslash in a link's text is left to LineCells:
// Make returns false and leaves `page_links` as it was.
}  // namespace

class QuickLine {
 public:
  explicit QuickLine(int last_section) : LastSection(last_section), Glyph(GlyphTable()) { S.Out = &Discard; }

  bool Make(std::string_view text, std::size_t line_index, std::vector<PageLink>& page_links, PageLine& out) {
    S.CurrentLine.Clear();
    S.CurrentLine.Append(text);
    S.ErrorSeen = false;
    const Text& line = S.CurrentLine;
    const int length = line.Length();
    const std::size_t links_before = page_links.size();
    // Every byte shows as at most one cell but for the glyphs of code
    // lists, for which Room makes room.
    W = Cells.data();
    Room(static_cast<std::size_t>(length));
    Current = kDefaultColours;
    int done = 1;  // the first position not yet turned into cells
    int p = 1;
    while ((p = FindBackslash(line, p)) != 0) {
      const int escape = p++;
      if (p > length) break;  // a line cut at 255 may end in a backslash
      const unsigned char ch = line.At(p);
      if (ch == '(') {
        int foreground, background;
        ScanAttribute(S, p, foreground, background);
        Shown(done, escape);
        if (Malformed()) {
          Raw(escape, p);
        } else if (foreground < 0 && background < 0) {
          Current = kDefaultColours;  // \()
        } else {
          if (foreground >= 0) Current.Foreground = static_cast<std::uint8_t>(foreground);
          if (background >= 0) Current.Background = static_cast<std::uint8_t>(background);
        }
        done = p;
      } else if (ch == '{') {
        const Text chars = ScanCodeList(S, p);
        Shown(done, escape);
        if (Malformed()) {
          Raw(escape, p);
        } else {
          Room(static_cast<std::size_t>(chars.Length() + length - p + 1));
          Cell* w = W;
          for (int i = 1; i <= chars.Length(); ++i) *w++ = {Glyph[chars.At(i)], Current, -1};
          W = w;
        }
        done = p;
      } else if (ch == '<' || ch == '[') {
        const int start = ++p;
        const unsigned char closing = ch == '<' ? '>' : ']';
        const int q = LinkTextStop(line, start, closing);
        if (q <= length && line.At(q) == '\\') {
          page_links.resize(links_before);
          return false;
        }
        p = q;  // the closing character, or past the end
        Shown(done, escape);
        PageLink link;
        link.Style = ch == '<' ? LinkStyle::kAngle : LinkStyle::kSquare;
        link.Line = line_index;
        // The number that pass 2 inserted, with its blank, is not shown.
        int text_from = start;
        const FoundLink info = ClassifyLink(text, start, LastSection);
        if (info.Kind != LinkKind::kNoNumber) {
          while (text_from <= length && IsDigit(line.At(text_from))) ++text_from;
          if (info.Kind != LinkKind::kCut) ++text_from;  // the blank
          if (info.Kind == LinkKind::kSection) link.Target = static_cast<int>(info.Number);
        }
        if (text_from < q) {
          const Colours colours = link.Style == LinkStyle::kAngle ? kAngleLinkColours : kSquareLinkColours;
          const int index = static_cast<int>(page_links.size());
          link.From = Size();
          Cell* w = W;
          for (int t = text_from; t < q; ++t) *w++ = {Glyph[line.At(t)], colours, index};
          W = w;
          link.To = Size();
          page_links.push_back(link);
        }
        done = p <= length ? p + 1 : p;  // the closing character is not shown
      }
    }
    Shown(done, length + 1);
    out.assign(Cells.data(), W);
    return true;
  }

 private:
  std::size_t Size() const { return static_cast<std::size_t>(W - Cells.data()); }

  // Room for k more cells at W.
  void Room(std::size_t k) {
    const std::size_t used = Size();
    if (used + k > Cells.size()) Cells.resize(std::max(2 * Cells.size(), used + k));
    W = Cells.data() + used;
  }

  // Whether the scanner reported the escape just scanned as malformed (only
  // a damaged file holds one); such an escape shows as written.
  bool Malformed() {
    const bool bad = S.ErrorSeen;
    S.ErrorSeen = false;
    return bad;
  }

  // Text between escapes: every byte its glyph, except that a doubled
  // backslash, which the body scan passes over as no escape, shows as one.
  void Shown(int from, int to) {
    const unsigned char* b = S.CurrentLine.Chars;
    const Colours c = Current;
    Cell* w = W;
    for (int q = from; q < to; ++q) {
      const unsigned char ch = b[q - 1];
      if (ch == '\\' && q + 1 < to && b[q] == '\\') ++q;
      *w++ = {Glyph[ch], c, -1};
    }
    W = w;
  }

  void Raw(int from, int to) {
    const Text& line = S.CurrentLine;
    if (to > line.Length() + 1) to = line.Length() + 1;
    if (to <= from) return;
    Room(static_cast<std::size_t>(to - from));
    Cell* w = W;
    for (int q = from; q < to; ++q) *w++ = {Glyph[line.At(q)], Current, -1};
    W = w;
  }

  int LastSection;
  const std::array<char32_t, 256>& Glyph;
  DiscardSink Discard;
  ScanState S;
  std::vector<Cell> Cells = std::vector<Cell>(512);  // the line being made, up to W
  Cell* W = nullptr;
  Colours Current = kDefaultColours;
};

namespace {

std::string Utf8(const std::u32string& glyphs) {
  std::string s;
  for (const char32_t g : glyphs) AppendUtf8(s, g);
  return s;
}

void AddText(PageLine& line, std::string_view ascii, Colours colours, int link = -1) {
  // The step through unsigned char keeps a byte of 128 or more from turning into a huge code point
  // where char is signed.
  for (const char ch : ascii) line.push_back({static_cast<char32_t>(static_cast<unsigned char>(ch)), colours, link});
}

void AddGlyphs(PageLine& line, const std::u32string& glyphs, Colours colours, int link) {
  for (const char32_t g : glyphs) line.push_back({g, colours, link});
}

std::u32string TitleGlyphs(const HelpContents& h, std::size_t n) {
  const SectionContents& section = h.Sections[n];
  if (!section.Name) return {};
  const std::string_view heading = section.Heading;
  const Text line(heading);
  WrittenName written(line, false);
  ReadHeading(heading, &written);
  std::u32string& g = written.Glyphs;
  const auto blank = [](char32_t c) { return c == U' '; };
  while (!g.empty() && blank(g.back())) g.pop_back();
  // If the name was all blanks, g is empty by now and so is the result, which makes TitleOrNumber
  // fall back to the number, as in "section 0".
  const auto first = std::find_if_not(g.begin(), g.end(), blank);
  return std::u32string(first, g.end());
}

std::u32string TitleOrNumber(const HelpContents& h, std::size_t n) {
  std::u32string g = TitleGlyphs(h, n);
  if (g.empty()) {
    for (const char ch : "section " + Num(n)) g += static_cast<char32_t>(ch);
  }
  return g;
}

}  // namespace

PageLine LineCells(std::string_view text, const std::vector<FoundLink>& links, std::size_t line_index,
                   std::vector<PageLink>& page_links) {
  DiscardSink discard;
  ScanState s = ScanOf(text, discard);
  // The builder keeps references to s and its CurrentLine, so s must live until Finish() returns.
  LineBuilder builder(s, links, line_index, page_links);
  ScanBodyEscapes(s, 1, builder);
  return builder.Finish();
}

StoredLineCells::StoredLineCells(int last_section) : Quick(std::make_unique<QuickLine>(last_section)), LastSection(last_section) {}

StoredLineCells::~StoredLineCells() = default;

void StoredLineCells::Make(std::string_view text, std::size_t line_index, std::vector<PageLink>& page_links,
                           PageLine& out) {
  if (!Quick->Make(text, line_index, page_links, out)) out = LineCells(text, FindLinks(text, LastSection), line_index, page_links);
}

std::string SectionTitle(const HelpContents& h, std::size_t n) { return Utf8(TitleOrNumber(h, n)); }

Page SectionPage(const HelpContents& h, std::size_t n) {
  Page page;
  page.Section = static_cast<int>(n);
  page.Title = SectionTitle(h, n);
  page.Body = BodyOutcome::kNotRead;
  if (n >= h.File.Sections.size()) return page;
  const HelpSectionView& entry = h.File.Sections[n];
  std::vector<unsigned char> bytes;
  page.Body = ReadBody(h.File, entry, bytes);
  if (page.Body != BodyOutcome::kRead) return page;
  if (entry.StringCount > 1) page.Lines.reserve(entry.StringCount - 1);
  StoredLineCells cells(h.File.LastSectionShown());
  bool heading = true;
  ForEachString(bytes, entry.Entry.BodyOffset, [&](std::uint64_t, std::string_view text) {
    if (heading) {
      heading = false;  // the heading line is the title, no line
      return;
    }
    const std::size_t index = page.Lines.size();
    PageLine& line = page.Lines.emplace_back();
    cells.Make(text, index, page.Links, line);
  });
  return page;
}

Page ContentsPage(const HelpContents& h) {
  Page page;
  page.Title = "Contents";
  const std::size_t count = h.Sections.size();
  const std::size_t areas = h.File.Areas.size();
  page.Lines.emplace_back();
  AddText(page.Lines.back(),
          "Contents: " + Num(count) + (count == 1 ? " section" : " sections") + " in " + Num(areas) +
              (areas == 1 ? " area" : " areas"),
          kDefaultColours);
  const std::size_t width = Num(count == 0 ? 0 : count - 1).size();
  std::vector<bool> listed(count, false);
  const auto entry = [&](std::size_t n) {
    listed[n] = true;
    PageLine line;
    const std::string number = Num(n);
    AddText(line, std::string(2 + width - number.size(), ' ') + number + "  ", kDefaultColours);
    PageLink link;
    link.Target = static_cast<int>(n);
    link.Line = page.Lines.size();
    link.From = line.size();
    AddGlyphs(line, TitleOrNumber(h, n), kAngleLinkColours, static_cast<int>(page.Links.size()));
    link.To = line.size();
    page.Links.push_back(link);
    page.Lines.push_back(std::move(line));
  };
  for (std::size_t a = 0; a < areas; ++a) {
    const AreaSections area = SectionsOfArea(h.File, a);
    page.Lines.emplace_back();
    page.Lines.emplace_back();
    const std::string head = "Area " + Num(a + 1);
    if (area.First < 0) {
      AddText(page.Lines.back(), head + ": no sections", kHeadingColours);
      continue;
    }
    AddText(page.Lines.back(), head + ": sections " + Num(area.First) + " to " + Num(area.Last), kHeadingColours);
    for (auto n = static_cast<std::size_t>(area.First); n <= static_cast<std::size_t>(area.Last); ++n) {
      if (!listed[n]) entry(n);
    }
  }
  if (std::find(listed.begin(), listed.end(), false) != listed.end()) {
    page.Lines.emplace_back();
    page.Lines.emplace_back();
    AddText(page.Lines.back(), "Sections in no area", kHeadingColours);
    for (std::size_t n = 0; n < count; ++n) {
      if (!listed[n]) entry(n);
    }
  }
  return page;
}

std::vector<CellRun> RunsOf(const PageLine& line) {
  std::vector<CellRun> runs;
  runs.reserve(8);
  for (std::size_t from = 0; from < line.size();) {
    const std::size_t to = RunEnd(line, from);
    runs.push_back({from, to, line[from].Colour, line[from].Link});
    from = to;
  }
  return runs;
}

std::string Utf8Of(const PageLine& line, std::size_t from, std::size_t to) {
  std::string s;
  if (to > line.size()) to = line.size();
  if (from >= to) return s;
  s.resize(4 * (to - from));
  char* w = s.data();
  for (std::size_t i = from; i < to; ++i) w = WriteUtf8(w, line[i].Glyph);
  s.resize(static_cast<std::size_t>(w - s.data()));
  return s;
}

// Tries names first, so a section named "12" wins over section number 12; among equal names the
// first section wins.
std::optional<std::size_t> FindSectionNamed(const HelpContents& h, std::string_view section) {
  DiscardSink discard;
  ScanState s = ScanOf(section, discard);
  int p = 1;
  int identifier = -1;
  const Text name = ScanName(s, p, 0, true, identifier);
  for (std::size_t n = 0; n < h.Sections.size(); ++n) {
    if (h.Sections[n].Name && *h.Sections[n].Name == name.View()) return n;
  }
  // all_of holds for an empty string, which std::stoul would reject with an exception, so that
  // case is tested first. At most four digits keep the value far from overflow.
  if (!section.empty() && section.size() <= 4 &&
      std::all_of(section.begin(), section.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    const std::size_t n = static_cast<std::size_t>(std::stoul(std::string(section)));
    if (n < h.Sections.size()) return n;
  }
  return std::nullopt;
}

}  // namespace helpc::read
