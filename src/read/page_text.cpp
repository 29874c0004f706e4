#include "read/page_text.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "read/cp437.h"

namespace helpc::read {

namespace {

std::string EscapeOf(Colours c, TextColours mode) {
  std::string out = "\x1b[";
  if (mode == TextColours::kTrueColour) {
    const Rgb f = kPalette[c.Foreground], b = kPalette[c.Background];
    out += "38;2;" + Num(int{f.R}) + ";" + Num(int{f.G}) + ";" + Num(int{f.B}) + ";48;2;" + Num(int{b.R}) + ";" +
           Num(int{b.G}) + ";" + Num(int{b.B});
  } else {
    out += Num((c.Foreground & 8 ? 90 : 30) + AnsiColourOf(c.Foreground)) + ";" +
           Num((c.Background & 8 ? 100 : 40) + AnsiColourOf(c.Background));
  }
  out += "m";
  return out;
}

// The escape of each pair of palette numbers, made once for each mode.
using Escapes = std::array<std::string, 256>;

const Escapes& EscapesOf(TextColours mode) {
  const auto make = [](TextColours m) {
    Escapes e;
    for (int f = 0; f < 16; ++f) {
      for (int b = 0; b < 16; ++b) {
        e[static_cast<std::size_t>(f * 16 + b)] =
            EscapeOf({static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(b)}, m);
      }
    }
    return e;
  };
  static const Escapes ansi16 = make(TextColours::kAnsi16);
  static const Escapes true_colour = make(TextColours::kTrueColour);
  return mode == TextColours::kTrueColour ? true_colour : ansi16;
}

// The text as it is written: bytes put straight into a string that grows
// ahead of them, cut to its length at the end.
class TextOut {
 public:
  explicit TextOut(std::size_t expected) : Out(expected, '\0') {}

  // Room for k more bytes at At().
  char* Room(std::size_t k) {
    if (Used + k > Out.size()) Out.resize(std::max(2 * Out.size(), Used + k));
    return Out.data() + Used;
  }
  void Advance(char* to) { Used = static_cast<std::size_t>(to - Out.data()); }
  void Put(std::string_view s) {
    char* w = Room(s.size());
    std::copy(s.begin(), s.end(), w);
    Used += s.size();
  }
  std::string Take() {
    Out.resize(Used);
    return std::move(Out);
  }

 private:
  std::string Out;
  std::size_t Used = 0;
};

// The UTF-8 of glyphs from..to-1 of a line, at w; at most 4 bytes a glyph.
char* PutGlyphs(char* w, const Cell* from, const Cell* to) {
  for (const Cell* c = from; c != to; ++c) w = WriteUtf8(w, c->Glyph);
  return w;
}

}  // namespace

std::string PageText(const Page& page, TextColours colours) {
  // Most glyphs are one byte of UTF-8: the text is about as long as the
  // page has cells, and grows where it is longer.
  std::size_t expected = page.Title.size() + 1 + 2 * page.Links.size();
  for (const PageLine& line : page.Lines) expected += line.size() + 1;
  TextOut out(expected + 64);
  out.Put(page.Title);
  out.Put("\n");
  const Escapes* escapes = colours == TextColours::kNone ? nullptr : &EscapesOf(colours);
  for (const PageLine& line : page.Lines) {
    bool coloured = false;
    Colours last;
    const Cell* cells = line.data();
    const std::size_t n = line.size();
    // Each run of cells alike in colours and link, as RunsOf cuts them.
    for (std::size_t from = 0; from < n;) {
      const Colours colour = cells[from].Colour;
      const int link = cells[from].Link;
      const std::size_t to = RunEnd(line, from);
      if (escapes != nullptr && (!coloured || colour != last)) {
        out.Put((*escapes)[static_cast<std::size_t>((colour.Foreground & 15) * 16 + (colour.Background & 15))]);
        coloured = true;
        last = colour;
      }
      const bool bracketed = link >= 0 && escapes == nullptr;
      const bool square = bracketed && page.Links[static_cast<std::size_t>(link)].Style == LinkStyle::kSquare;
      char* w = out.Room(4 * (to - from) + 2);
      if (bracketed) *w++ = square ? '[' : '<';
      w = PutGlyphs(w, cells + from, cells + to);
      if (bracketed) *w++ = square ? ']' : '>';
      out.Advance(w);
      from = to;
    }
    if (coloured) out.Put("\x1b[0m");
    out.Put("\n");
  }
  return out.Take();
}

}  // namespace helpc::read
