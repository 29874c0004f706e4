#include "helpc/page_html.h"

#include <vector>

#include "helpc/cp437.h"
#include "helpc/help_reader.h"

namespace helpc::tool {

namespace {

// The classes of a run's colours: "f14 b1" for yellow on blue.
const std::string& ClassesOf(Colours c) {
  static const std::vector<std::string> kClasses = [] {
    std::vector<std::string> classes;
    for (int f = 0; f < 16; ++f) {
      for (int b = 0; b < 16; ++b) {
        std::string name = "f";
        name += Num(f);
        name += " b";
        name += Num(b);
        classes.push_back(std::move(name));
      }
    }
    return classes;
  }();
  return kClasses[static_cast<std::size_t>(c.Foreground * 16 + c.Background)];
}

void AppendLine(std::string& out, const Page& page, const PageLine& line) {
  for (const CellRun& run : RunsOf(line)) {
    const bool plain = run.Link < 0 && run.Colour == kDefaultColours;
    std::string close;
    if (!plain) {
      const int target = run.Link < 0 ? -1 : page.Links[static_cast<std::size_t>(run.Link)].Target;
      if (target >= 0) {
        out += "<a class=\"";
        out += ClassesOf(run.Colour);
        out += "\" href=\"";
        out += PageFileName(target);
        out += "\">";
        close = "</a>";
      } else {
        out += "<span class=\"";
        out += ClassesOf(run.Colour);
        out += "\">";
        close = "</span>";
      }
    }
    for (std::size_t i = run.From; i < run.To; ++i) AppendHtmlEscaped(out, line[i].Glyph);
    out += close;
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
  std::string out = "<pre>";
  for (std::size_t i = 0; i < page.Lines.size(); ++i) {
    if (i != 0) out += '\n';
    AppendLine(out, page, page.Lines[i]);
  }
  out += "</pre>";
  return out;
}

std::string PaletteStyles() {
  std::string css;
  for (int i = 0; i < 16; ++i) css += ".f" + Num(i) + " { color: " + HexColour(kPalette[i]) + "; }\n";
  for (int i = 0; i < 16; ++i) css += ".b" + Num(i) + " { background-color: " + HexColour(kPalette[i]) + "; }\n";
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

}  // namespace helpc::tool
