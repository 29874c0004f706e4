// hlptool html: the pages of the display model as a static web site. Each
// page is one HTML5 document whose lines stand in a <pre>, in runs of cells
// alike in colour: a run in other than the default colours is a <span>
// with a class for each of its colours (f0-f15, b0-b15, kept in the one
// stylesheet), a link is an <a> to the page of its section, or a <span>
// when it leads nowhere. No script is needed to read the site.
#include <string>
#include <vector>

#include "helpc/page_html.h"
#include "preview.h"

namespace helpc::tool {

namespace {

constexpr std::string_view kStyleSheet = "help.css";
constexpr int kNoPage = kContentsPage - 1;  // no previous or next page

std::string StyleSheet() {
  // The page is a text screen: black, light grey text, one cell per glyph.
  std::string css =
      "body { margin: 0; background: " + HexColour(kPalette[0]) + "; color: " + HexColour(kPalette[7]) + "; }\n" +
      "nav { font: 14px/20px sans-serif; padding: 2px 8px; background: " + HexColour(kPalette[7]) + "; color: " +
      HexColour(kPalette[0]) + "; }\n" + "nav a { color: " + HexColour(kPalette[1]) + "; margin-right: 1em; }\n" +
      "nav .title { font-weight: bold; }\n" +
      "pre { margin: 0; padding: 4px 8px; font: 16px/20px monospace; white-space: pre; }\n" +
      "pre a { text-decoration: none; }\n" + "pre a:hover, pre a:focus { outline: 1px solid " + HexColour(kPalette[15]) +
      "; }\n";
  return css + PaletteStyles();
}

std::string Escaped(std::string_view utf8) {
  std::string out;
  for (const char ch : utf8) {
    if (ch == '&' || ch == '<' || ch == '>' || ch == '"') {
      AppendHtmlEscaped(out, static_cast<char32_t>(ch));
    } else {
      out += ch;
    }
  }
  return out;
}

std::string PageDocument(const Page& page, int prev, int next) {
  const std::string title = Escaped(page.Title);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
      "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleSheet) + "\">\n";
  std::string nav = "<nav>";
  const auto relation = [&](const char* rel, int to, const char* label) {
    out += "<link rel=\"" + std::string(rel) + "\" href=\"" + PageFileName(to) + "\">\n";
    nav += "<a rel=\"" + std::string(rel) + "\" href=\"" + PageFileName(to) + "\">" + label + "</a>";
  };
  if (prev != kNoPage) relation("prev", prev, "previous");
  if (page.Section != kContentsPage) relation("up", kContentsPage, "contents");
  if (next != kNoPage) relation("next", next, "next");
  const std::string label = page.Section == kContentsPage ? title : Num(page.Section) + " " + title;
  nav += "<span class=\"title\">" + label + "</span></nav>\n";
  out += "</head>\n<body>\n" + nav + PageLinesHtml(page) + "\n</body>\n</html>\n";
  return out;
}

}  // namespace

std::string SitePageName(int section) { return PageFileName(section); }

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
