// Previews of a help file as its reader sees it: `hlptool view` (on a
// terminal, interactive; otherwise as text) and `hlptool html` (a static web
// site), both rendering the pages of the display model (page.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "helpc/contents.h"
#include "files.h"
#include "ground/sinks.h"
#include "helpc/page.h"
#include "helpc/page_text.h"

namespace helpc::tool {

// `view` and `html` on a command line that fits them; return the exit status.
// view takes over the terminal only when both of the line's streams are
// one, and shows colours by default when the output is one.
int RunView(const CommandLine& line, OutputSink& out, OutputSink& err);
int RunHtml(const CommandLine& line, OutputSink& out, OutputSink& err);

// One file of the web site.
using SiteFile = NamedFile;

// The name of a section's page in the site: s12.html for section 12.
std::string SitePageName(int section);

// The web site of a help file, one file at a time: index.html (the contents
// by area), help.css, and a page for every section that the tables list,
// file i of SiteFileCount(h).
std::size_t SiteFileCount(const HelpContents& h);
SiteFile SiteFileAt(const HelpContents& h, std::size_t i);
std::string SiteFileName(std::size_t i);  // the name of file i, without making it

// The interactive view on the terminal, from the page of section `first` (or
// the contents); present when the build has ncurses.
int RunInteractiveView(const HelpContents& h, int first, bool colours);
extern const bool kHaveInteractiveView;

}  // namespace helpc::tool
