#include "read/page_text.h"

#include "read/cp437.h"

namespace helpc::read {

namespace {

void AppendEscape(std::string& out, Colours c, TextColours mode) {
  out += "\x1b[";
  if (mode == TextColours::kTrueColour) {
    const Rgb f = kPalette[c.Foreground], b = kPalette[c.Background];
    out += "38;2;" + Num(int{f.R}) + ";" + Num(int{f.G}) + ";" + Num(int{f.B}) + ";48;2;" + Num(int{b.R}) + ";" +
           Num(int{b.G}) + ";" + Num(int{b.B});
  } else {
    out += Num((c.Foreground & 8 ? 90 : 30) + AnsiColourOf(c.Foreground)) + ";" +
           Num((c.Background & 8 ? 100 : 40) + AnsiColourOf(c.Background));
  }
  out += "m";
}

}  // namespace

std::string PageText(const Page& page, TextColours colours) {
  std::string out = page.Title + "\n";
  for (const PageLine& line : page.Lines) {
    bool coloured = false;
    Colours last;
    for (const CellRun& run : RunsOf(line)) {
      if (colours != TextColours::kNone && (!coloured || run.Colour != last)) {
        AppendEscape(out, run.Colour, colours);
        coloured = true;
        last = run.Colour;
      }
      const bool link = run.Link >= 0 && colours == TextColours::kNone;
      const bool square = link && page.Links[static_cast<std::size_t>(run.Link)].Style == LinkStyle::kSquare;
      if (link) out += square ? '[' : '<';
      for (std::size_t i = run.From; i < run.To; ++i) AppendUtf8(out, line[i].Glyph);
      if (link) out += square ? ']' : '>';
    }
    if (coloured) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace helpc::read
