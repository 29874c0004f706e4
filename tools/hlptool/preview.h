// Previews of a help file as its reader sees it: `hlptool view` (on a
// terminal, interactive; otherwise as text) and `hlptool html` (a static web
// site), both rendering the pages of the display model (page.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contents.h"
#include "ground/sinks.h"
#include "page.h"

namespace helpc::tool {

// The options that go with `view` (--all and --color=WHEN) or `html`
// (--title=TEXT).
bool IsPreviewOption(std::string_view arg);

// What is wrong with the command line of `view` or `html` (operands[0] is
// the command), or empty when nothing is.
std::string PreviewUsageProblem(const std::vector<std::string>& operands, const std::vector<std::string>& options);

// Runs `view` or `html` on a command line that PreviewUsageProblem accepts;
// returns the exit status.
int RunPreview(const std::vector<std::string>& operands, const std::vector<std::string>& options, OutputSink& out,
               OutputSink& err);

// What the executable's main knows of its standard streams: `view` takes
// over the terminal only when both are one, and shows colours by default
// when the output is one. In-process runs, which never call this, get text
// without colours by default.
void SetViewTerminal(bool input_is_terminal, bool output_is_terminal);

// How the text of a page carries its colours.
enum class TextColours {
  kNone,       // plain text; links between their brackets, < > or [ ]
  kAnsi16,     // ANSI escapes, the nearest of the 16 ANSI colours
  kTrueColour  // ANSI escapes with the palette's 24-bit colours
};

// A page as text: its title on the first line, then its lines, each ended
// by LF. Nothing in it is a control byte but LF and, with colours, the ESC
// of the colour escapes.
std::string PageText(const Page& page, TextColours colours);

// One file of the web site.
struct SiteFile {
  std::string Name;
  std::string Bytes;
};

// Text for HTML: & < > and " as their character references.
std::string HtmlEscaped(std::string_view utf8);

// The name of a section's page in the site: s12.html for section 12.
std::string SitePageName(int section);

// The web site of a help file: index.html (the contents by area), help.css,
// a page for every section that the tables list, search.html with the
// search index and the one script. Every page's title ends in " - " and
// `site_title` (the help file's name or html's --title).
std::vector<SiteFile> BuildSite(const HelpContents& h, const std::string& site_title = "help");

// The interactive view on the terminal, from the page of section `first` (or
// the contents); present when the build has ncurses.
int RunInteractiveView(const HelpContents& h, int first, bool colours);
extern const bool kHaveInteractiveView;

}  // namespace helpc::tool
