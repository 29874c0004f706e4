// hlptool html: the pages of the display model as a static web site. Each
// page is one HTML5 document whose lines stand in a <pre>, in runs of cells
// alike in colour: a run in other than the default colours is a <span>
// with a class for each of its colours (f0-f15, b0-b15, kept in the one
// stylesheet), a link is an <a> to the page of its section, or a <span>
// when it leads nowhere. No script is needed to read the site.
#include <string>
#include <vector>

#include "helpc/cp437.h"
#include "preview.h"

namespace helpc::tool {

namespace {

constexpr std::string_view kStyleSheet = "help.css";
constexpr int kNoPage = kContentsPage - 1;  // no previous or next page

std::string Hex(Rgb c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s = "#";
  for (const std::uint8_t v : {c.R, c.G, c.B}) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

std::string StyleSheet() {
  // The page is a text screen: black, light grey text, one cell per glyph.
  std::string css =
      "body { margin: 0; background: " + Hex(kPalette[0]) + "; color: " + Hex(kPalette[7]) + "; }\n" +
      "nav { font: 14px/20px sans-serif; padding: 2px 8px; background: " + Hex(kPalette[7]) + "; color: " +
      Hex(kPalette[0]) + "; }\n" + "nav a { color: " + Hex(kPalette[1]) + "; margin-right: 1em; }\n" +
      "nav .title { font-weight: bold; }\n" +
      "pre { margin: 0; padding: 4px 8px; font: 16px/20px monospace; white-space: pre; }\n" +
      "pre a { text-decoration: none; }\n" + "pre a:hover, pre a:focus { outline: 1px solid " + Hex(kPalette[15]) +
      "; }\n";
  for (int i = 0; i < 16; ++i) css += ".f" + Num(i) + " { color: " + Hex(kPalette[i]) + "; }\n";
  for (int i = 0; i < 16; ++i) css += ".b" + Num(i) + " { background-color: " + Hex(kPalette[i]) + "; }\n";
  return css;
}

void AppendEscaped(std::string& out, char32_t g) {
  switch (g) {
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
      AppendUtf8(out, g);
  }
}

std::string Escaped(std::string_view utf8) {
  std::string out;
  for (const char ch : utf8) {
    if (ch == '&' || ch == '<' || ch == '>' || ch == '"') {
      AppendEscaped(out, static_cast<char32_t>(ch));
    } else {
      out += ch;
    }
  }
  return out;
}

std::string PageName(int page) { return page == kContentsPage ? "index.html" : SitePageName(page); }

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
        out += PageName(target);
        out += "\">";
        close = "</a>";
      } else {
        out += "<span class=\"";
        out += ClassesOf(run.Colour);
        out += "\">";
        close = "</span>";
      }
    }
    for (std::size_t i = run.From; i < run.To; ++i) AppendEscaped(out, line[i].Glyph);
    out += close;
  }
}

std::string PageDocument(const Page& page, int prev, int next) {
  const std::string title = Escaped(page.Title);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
      "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleSheet) + "\">\n";
  std::string nav = "<nav>";
  const auto relation = [&](const char* rel, int to, const char* label) {
    out += "<link rel=\"" + std::string(rel) + "\" href=\"" + PageName(to) + "\">\n";
    nav += "<a rel=\"" + std::string(rel) + "\" href=\"" + PageName(to) + "\">" + label + "</a>";
  };
  if (prev != kNoPage) relation("prev", prev, "previous");
  if (page.Section != kContentsPage) relation("up", kContentsPage, "contents");
  if (next != kNoPage) relation("next", next, "next");
  const std::string label = page.Section == kContentsPage ? title : Num(page.Section) + " " + title;
  nav += "<span class=\"title\">" + label + "</span></nav>\n";
  out += "</head>\n<body>\n" + nav + "<pre>";
  for (std::size_t i = 0; i < page.Lines.size(); ++i) {
    if (i != 0) out += '\n';
    AppendLine(out, page, page.Lines[i]);
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace

std::string SitePageName(int section) {
  std::string name = "s";  // built up in steps: gcc 12 warns wrongly about "s" + std::string
  name += Num(section);
  name += ".html";
  return name;
}

std::size_t SiteFileCount(const HelpContents& h) { return h.Sections.size() + 2; }

std::string SiteFileName(std::size_t i) {
  return i == 0 ? "index.html" : i == 1 ? std::string(kStyleSheet) : SitePageName(static_cast<int>(i - 2));
}

SiteFile SiteFileAt(const HelpContents& h, std::size_t i) {
  const int count = static_cast<int>(h.Sections.size());
  if (i == 0) return {"index.html", PageDocument(ContentsPage(h), kNoPage, count == 0 ? kNoPage : 0)};
  if (i == 1) return {std::string(kStyleSheet), StyleSheet()};
  const int n = static_cast<int>(i - 2);
  return {SitePageName(n), PageDocument(SectionPage(h, static_cast<std::size_t>(n)), n == 0 ? kNoPage : n - 1,
                                        n + 1 == count ? kNoPage : n + 1)};
}

}  // namespace helpc::tool
