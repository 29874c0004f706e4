// hlptool html: the pages of the display model as a static web site. Each
// page is one HTML5 document: a header with the links to the previous page,
// the contents and the next page, a search box and the page's title; the
// page's lines; the same links again at the bottom. The lines stand in
// <pre> blocks, in runs of cells alike in colour: a run in other than the
// default colours is a <span> with the class of its pair of colours (c00 to
// cff, kept in the one stylesheet), a link is an <a> to the page of its
// section, or a <span> when it leads nowhere.
//
// Paragraphs of prose (lines between blank lines with neither a box-drawing
// glyph nor columns set apart by blanks) wrap where the window is narrower
// than their lines; the other paragraphs keep their lines and scroll inside
// their own block. No script is needed to read the site: the one script
// adds the arrow keys and the search page, over an index of the words of
// every page written with the site in shards (search_shards.h).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "preview.h"
#include "read/cp437.h"
#include "read/page_html.h"
#include "search_shards.h"
#include "site_script.h"

namespace helpc::tool {

namespace {

constexpr std::string_view kStyleSheet = "help.css";
constexpr std::string_view kSearchPage = "search.html";
constexpr int kNoPage = kContentsPage - 1;  // no previous or next page

// The selector of the pairs of colours that `which(foreground, background)`
// takes: ".c00, .c10, ...".
template <typename Which>
std::string PairsWhere(Which which) {
  std::string selector;
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 16; ++b) {
      if (!which(f, b)) continue;
      if (!selector.empty()) selector += ", ";
      selector += '.';
      selector += PaletteClass(f, b);
    }
  }
  return selector;
}

// WCAG's relative luminance of a colour, and the contrast of two.
double Luminance(Rgb c) {
  const auto channel = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
}

double Contrast(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A text colour as it is printed on white: the same hue, darkened just as
// far as needed for a contrast of 4.5 to 1 (yellow, light cyan and light
// green would all but vanish on paper).
Rgb PrintedOnWhite(Rgb c) {
  constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
  Rgb printed = c;
  for (int percent = 100; percent >= 0 && Contrast(printed, kWhite) < 4.5; --percent) {
    const auto scaled = [percent](std::uint8_t v) { return static_cast<std::uint8_t>(v * percent / 100); };
    printed = {scaled(c.R), scaled(c.G), scaled(c.B)};
  }
  return printed;
}

// On paper, the text of each colour where no background colour is set
// (background 0, printed as none): darkened where it would be too light on
// white.
std::string PrintedTextColours() {
  std::string css;
  for (int i = 1; i < 16; ++i) {
    if (i == 7 || i == 15) continue;  // the screen's grey and white: black
    const Rgb printed = PrintedOnWhite(kPalette[i]);
    if (printed.R == kPalette[i].R && printed.G == kPalette[i].G && printed.B == kPalette[i].B) continue;
    css += "  .";
    css += PaletteClass(i, 0);
    css += " { color: " + HexColour(printed) + "; }\n";
  }
  return css;
}

std::string StyleSheet() {
  // The page is a text screen: black, light grey text, one cell per glyph,
  // between two bars in the screen's light grey.
  const std::string black = HexColour(kPalette[0]), grey = HexColour(kPalette[7]), blue = HexColour(kPalette[1]),
                    white = HexColour(kPalette[15]), cyan = HexColour(kPalette[11]);
  std::string css =
      "body { margin: 0; background: " + black + "; color: " + grey + "; }\n" +
      "header, footer { font: 14px/20px sans-serif; padding: 2px 8px; background: " + grey + "; color: " + black +
      "; display: flex; flex-wrap: wrap; align-items: center; gap: 2px 1em; }\n" +
      "header a, footer a { color: " + blue + "; }\n" + "nav a { margin-right: 1em; }\n" +
      "h1 { font: bold 14px/20px sans-serif; margin: 0; }\n" +
      "form { margin: 0; display: flex; gap: 4px; align-items: center; }\n" +
      "input { font: 14px sans-serif; width: 10em; }\n" +
      "main { padding: 4px 8px; }\n" +
      "main pre { margin: 0; font: 16px/20px monospace; }\n" +
      "pre.text { white-space: pre-wrap; overflow-wrap: anywhere; }\n" +
      "pre.art { white-space: pre; overflow-x: auto; }\n" +
      "pre a { text-decoration: underline; text-underline-offset: 3px; }\n" +
      "pre a:hover, pre a:focus { outline: 1px solid " + white + "; }\n" +
      "pre span { cursor: text; }\n" +
      "pre.art:focus { outline: 1px dotted " + grey + "; }\n" +
      "main p, main li { font: 16px/24px sans-serif; max-width: 40em; }\n" +
      "main ol { padding-left: 2em; }\n" +
      "main li a { color: " + cyan + "; }\n" +
      "mark { background: " + HexColour(kPalette[14]) + "; color: " + black + "; }\n" +
      "@media (max-width: 480px) {\n  main pre { font-size: 14px; }\n}\n";
  css += PaletteStyles();
  // On paper: dark text on white, the author's colours kept but for the
  // screen's own black and light grey, and light text colours darkened for
  // the white; nothing to click or type into.
  css +=
      std::string("@media print {\n") +
      "  body { background: #ffffff; color: #000000; }\n"
      "  header nav, header form, footer { display: none; }\n"
      "  header { background: none; padding: 0 0 8px; }\n"
      "  pre.text, pre.art { white-space: pre-wrap; overflow: visible; }\n"
      "  pre a { text-decoration: none; }\n"
      "  " + PairsWhere([](int, int b) { return b == 0; }) + " { background-color: transparent; }\n" +
      "  " + PairsWhere([](int f, int) { return f == 7 || f == 15; }) + " { color: #000000; }\n" +
      PrintedTextColours() +
      "  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }\n"
      "}\n";
  return css;
}

struct Neighbours {
  int Prev = kNoPage;
  int Next = kNoPage;
  bool Up = true;
};

// The links to the neighbouring pages, as a bar.
std::string PageLinks(const Neighbours& n, const char* label) {
  std::string nav = "<nav aria-label=\"" + std::string(label) + "\">";
  if (n.Prev != kNoPage) nav += "<a rel=\"prev\" href=\"" + PageFileName(n.Prev) + "\">previous</a>";
  if (n.Up) nav += "<a rel=\"up\" href=\"index.html\">contents</a>";
  if (n.Next != kNoPage) nav += "<a rel=\"next\" href=\"" + PageFileName(n.Next) + "\">next</a>";
  return nav + "</nav>\n";
}

// A whole document around `body`: the head, the header with the links and
// the search box, `body` as the main part, the links again at the bottom.
std::string Document(const std::string& title, const std::string& heading, const std::string& site_title,
                     const Neighbours& n, const std::string& body, const std::string& scripts) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      title + " - " + site_title + "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleSheet) + "\">\n";
  if (n.Prev != kNoPage) out += "<link rel=\"prev\" href=\"" + PageFileName(n.Prev) + "\">\n";
  if (n.Up) out += "<link rel=\"up\" href=\"index.html\">\n";
  if (n.Next != kNoPage) out += "<link rel=\"next\" href=\"" + PageFileName(n.Next) + "\">\n";
  out += scripts;
  out += "<script src=\"" + std::string(kSiteScript) + "\" defer></script>\n</head>\n<body>\n<header>\n";
  out += PageLinks(n, "Pages");
  out += "<form role=\"search\" action=\"" + std::string(kSearchPage) +
         "\"><label for=\"q\">Search</label><input type=\"search\" id=\"q\" name=\"q\"><button>Find</button></form>\n";
  out += "<h1>" + heading + "</h1>\n</header>\n<main>\n" + body + "</main>\n<footer>\n";
  out += PageLinks(n, "Pages, at the end");
  out += "</footer>\n</body>\n</html>\n";
  return out;
}

std::string PageDocument(const Page& page, const Neighbours& n, const std::string& site_title) {
  const std::string title = HtmlEscaped(page.Title);
  const std::string body = PageLinesHtml(page);
  const std::string heading = page.Section == kContentsPage ? title : Num(page.Section) + " " + title;
  return Document(title, heading, site_title, n, body, "");
}

std::string SearchDocument(const std::string& site_title) {
  const std::string body =
      "<p id=\"summary\">Type words in the box above to find the pages that hold all of them.</p>\n"
      "<noscript><p>Searching needs scripts, which are off: the <a href=\"index.html\">contents</a> list every "
      "page.</p></noscript>\n"
      "<ol id=\"results\"></ol>\n";
  const std::string index = "<script src=\"" + std::string(kSearchIndex) + "\" defer></script>\n";
  return Document("Search", "Search", site_title, {kNoPage, kNoPage, true}, body, index);
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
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

std::string SitePageName(int section) { return PageFileName(section); }

std::size_t SiteFileCount(const HelpContents& h) { return h.Sections.size() + 4 + SearchFileCount(h); }

std::string SiteFileName(const HelpContents& h, std::size_t i) {
  const std::size_t count = h.Sections.size();
  if (i == 0) return "index.html";
  if (i == 1) return std::string(kStyleSheet);
  if (i < count + 2) return SitePageName(static_cast<int>(i - 2));
  if (i == count + 2) return std::string(kSearchPage);
  if (i < count + 3 + SearchFileCount(h)) return SearchFileName(h, i - count - 3);
  return std::string(kSiteScript);
}

void WriteSiteFile(const HelpContents& h, const std::string& site_title, std::size_t i, OutputSink& out) {
  const std::size_t count = h.Sections.size();
  const int last = static_cast<int>(count) - 1;
  const std::string title = HtmlEscaped(site_title);
  if (i == 0) {
    out.Write(PageDocument(ContentsPage(h), {kNoPage, count == 0 ? kNoPage : 0, false}, title));
  } else if (i == 1) {
    out.Write(StyleSheet());
  } else if (i < count + 2) {
    const int n = static_cast<int>(i - 2);
    out.Write(PageDocument(SectionPage(h, static_cast<std::size_t>(n)),
                           {n == 0 ? kNoPage : n - 1, n == last ? kNoPage : n + 1, true}, title));
  } else if (i == count + 2) {
    out.Write(SearchDocument(title));
  } else if (i < count + 3 + SearchFileCount(h)) {
    WriteSearchFile(h, i - count - 3, out);
  } else {
    out.Write(SiteScript());
  }
}

std::vector<SiteFile> BuildSite(const HelpContents& h, const std::string& site_title) {
  std::vector<SiteFile> files;
  files.reserve(SiteFileCount(h));
  for (std::size_t i = 0; i < SiteFileCount(h); ++i) {
    StringSink file;
    WriteSiteFile(h, site_title, i, file);
    files.push_back({SiteFileName(h, i), std::move(file.Written)});
  }
  return files;
}

}  // namespace helpc::tool
