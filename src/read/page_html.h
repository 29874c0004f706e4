// A page of the display model as HTML: the markup of its lines that the web
// site of `hlptool html` puts in each page and the browser's viewer shows,
// written once for both.
#pragma once

#include <string>

#include "read/page.h"

namespace helpc::read {

// The name of a page's file in the web site: index.html for the contents
// (kContentsPage), s12.html for section 12. A link's href is this name.
std::string PageFileName(int page);

// The lines of a page in <pre> blocks, each line ended by a newline: the
// lines of a paragraph of prose (lines between blank lines with neither a
// box-drawing glyph nor columns set apart by blanks) in a <pre
// class="text">, which may wrap, the others in a <pre class="art">, which
// keeps its lines. The cells stand in runs alike in colour: a run in other
// than the default colours is a <span> with the one class of its pair of
// colours (PaletteClass, PaletteStyles), a link is an <a> to the page of
// its section (PageFileName), or a <span> when it leads nowhere.
std::string PageLinesHtml(const Page& page);

// The class of a pair of palette colours: "c" and the foreground's and
// the background's hexadecimal digit ("ce1": yellow on blue).
std::string PaletteClass(int foreground, int background);

// The style rules of those classes, from the palette: one line each,
// ".ce1 { color: #ffff55; background-color: #0000aa; }", the 256 pairs by
// foreground and then background.
std::string PaletteStyles();

// A colour as CSS writes it: "#ffff55".
std::string HexColour(Rgb c);

// Appends a glyph as it stands in HTML text or in an attribute's value.
void AppendHtmlEscaped(std::string& out, char32_t glyph);

}  // namespace helpc::read
