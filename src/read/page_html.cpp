#include "read/page_html.h"

#include <algorithm>
#include <vector>

#include "read/cp437.h"
#include "read/help_reader.h"

namespace helpc::read {

namespace {

constexpr std::size_t kNarrowColumns = 40;   // what a block of this width or less needs no scrolling for

// The class of a run's colours, one a palette pair: "ce1" for yellow (14)
// on blue (1), the foreground's and the background's hexadecimal digit.
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendClassOf(std::string& out, Colours c) {
  out += 'c';
  out += kHexDigits[c.Foreground & 15];
  out += kHexDigits[c.Background & 15];
}

void AppendLine(std::string& out, const Page& page, const PageLine& line) {
  for (const CellRun& run : RunsOf(line)) {
    const bool plain = run.Link < 0 && run.Colour == kDefaultColours;
    std::string close;
    if (!plain) {
      const int target = run.Link < 0 ? -1 : page.Links[static_cast<std::size_t>(run.Link)].Target;
      if (target >= 0) {
        out += "<a class=\"";
        AppendClassOf(out, run.Colour);
        out += "\" href=\"";
        out += PageFileName(target);
        out += "\">";
        close = "</a>";
      } else {
        out += "<span class=\"";
        AppendClassOf(out, run.Colour);
        out += "\">";
        close = "</span>";
      }
    }
    for (std::size_t i = run.From; i < run.To; ++i) AppendHtmlEscaped(out, line[i].Glyph);
    out += close;
  }
}

// A line that shows nothing: blanks in the default colours, or no cells.
bool IsBlank(const PageLine& line) {
  return std::all_of(line.begin(), line.end(),
                     [](const Cell& c) { return c.Glyph == U' ' && c.Colour == kDefaultColours && c.Link < 0; });
}

// A line laid out in two dimensions: a box-drawing or block glyph, or
// three blanks between two other glyphs (columns).
bool IsLaidOut(const PageLine& line) {
  std::size_t blanks = 0;
  bool text_seen = false;
  for (const Cell& c : line) {
    if (c.Glyph >= U'\u2500' && c.Glyph <= U'\u259f') return true;
    if (c.Glyph == U' ') {
      ++blanks;
      continue;
    }
    if (text_seen && blanks >= 3) return true;
    text_seen = true;
    blanks = 0;
  }
  return false;
}

// The page's lines in blocks: each paragraph (a run of lines that are not
// blank) is prose or laid out, and the blank lines go with the block before
// them. Returns for every line whether it is laid out.
std::vector<bool> LaidOutLines(const Page& page) {
  const std::size_t n = page.Lines.size();
  std::vector<bool> laid_out(n, false);
  std::size_t i = 0;
  while (i < n) {
    if (IsBlank(page.Lines[i])) {
      if (i > 0) laid_out[i] = laid_out[i - 1];
      ++i;
      continue;
    }
    std::size_t end = i;
    bool any = false;
    while (end < n && !IsBlank(page.Lines[end])) any = IsLaidOut(page.Lines[end++]) || any;
    for (std::size_t k = i; k < end; ++k) laid_out[k] = any;
    i = end;
  }
  return laid_out;
}

void AppendLines(std::string& out, const Page& page) {
  const std::vector<bool> laid_out = LaidOutLines(page);
  std::size_t i = 0;
  while (i < page.Lines.size()) {
    std::size_t end = i, widest = 0;
    while (end < page.Lines.size() && laid_out[end] == laid_out[i]) widest = std::max(widest, page.Lines[end++].size());
    // A block that may scroll sideways takes the keyboard's focus, so that
    // it can be scrolled without a mouse.
    out += !laid_out[i]                ? "<pre class=\"text\">"
           : widest > kNarrowColumns ? "<pre class=\"art\" tabindex=\"0\">"
                                       : "<pre class=\"art\">";
    // The newline after the start tag is the one the parser drops, so that
    // a first line that is blank stays; each line then ends in a newline
    // (the last one shows nothing).
    out += '\n';
    for (std::size_t k = i; k < end; ++k) {
      AppendLine(out, page, page.Lines[k]);
      out += '\n';
    }
    out += "</pre>\n";
    i = end;
  }
}

}  // namespace

std::string HexColour(Rgb c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s = "#";
  for (const std::uint8_t v : {c.R, c.G, c.B}) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

std::string PageFileName(int page) {
  if (page == kContentsPage) return "index.html";
  std::string name = "s";  // built up in steps: gcc 12 warns wrongly about "s" + std::string
  name += Num(page);
  name += ".html";
  return name;
}

std::string PageLinesHtml(const Page& page) {
  std::string out;
  AppendLines(out, page);
  return out;
}

std::string PaletteClass(int foreground, int background) {
  std::string name;
  AppendClassOf(name, Colours{static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)});
  return name;
}

std::string PaletteStyles() {
  std::string css;
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 16; ++b) {
      css += '.';
      css += PaletteClass(f, b);
      css += " { color: " + HexColour(kPalette[f]) + "; background-color: " + HexColour(kPalette[b]) + "; }\n";
    }
  }
  return css;
}

void AppendHtmlEscaped(std::string& out, char32_t glyph) {
  switch (glyph) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'"':
      out += "&quot;";
      break;
    default:
      AppendUtf8(out, glyph);
  }
}

}  // namespace helpc::read
