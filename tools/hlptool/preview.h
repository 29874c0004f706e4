// Previews of a help file as its reader sees it: `hlptool view` (on a
// terminal, interactive; otherwise as text) and `hlptool html` (a static web
// site), both rendering the pages of the display model (page.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "files.h"
#include "ground/sinks.h"
#include "read/contents.h"
#include "read/page.h"
#include "read/page_text.h"

namespace helpc::tool {

// hlptool works in the reader's terms.
using namespace helpc::read;

// `view` and `html` on a command line that fits them; return the exit status.
// view takes over the terminal only when both of the line's streams are
// one, and shows colours by default when the output is one.
int RunView(const CommandLine& line, OutputSink& out, OutputSink& err);
int RunHtml(const CommandLine& line, OutputSink& out, OutputSink& err);

// One file of the web site.
using SiteFile = NamedFile;

// Text for HTML: & < > and " as their character references.
std::string HtmlEscaped(std::string_view utf8);

// The name of a section's page in the site: s12.html for section 12.
std::string SitePageName(int section);

// The web site of a help file: index.html (the contents by area), help.css,
// a page for every section that the tables list, search.html with the
// search index and the one script. Every page's title ends in " - " and
// `site_title` (the help file's name or html's --title).
std::vector<SiteFile> BuildSite(const HelpContents& h, const std::string& site_title = "help");

// The same site one file at a time, as `html` writes it: file i of
// SiteFileCount(h) is named SiteFileName(h, i) and WriteSiteFile writes it to
// `out` in pieces, so that no more than one page is held at a time.
std::size_t SiteFileCount(const HelpContents& h);
std::string SiteFileName(const HelpContents& h, std::size_t i);
void WriteSiteFile(const HelpContents& h, const std::string& site_title, std::size_t i, OutputSink& out);

// The interactive view on the terminal, from the page of section `first` (or
// the contents); present when the build has ncurses.
int RunInteractiveView(const HelpContents& h, int first, bool colours);
extern const bool kHaveInteractiveView;

}  // namespace helpc::tool
