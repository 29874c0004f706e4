// hlptool view and html: the commands.
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "exit_status.h"
#include "fault_lines.h"
#include "files.h"
#include "preview.h"

namespace helpc::tool {

namespace {

// True when the variable equals one of `values`; with an empty list, when it is set to anything
// but the empty string.
bool EnvironmentSays(const char* name, std::initializer_list<std::string_view> values) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  if (values.size() == 0) return *v != '\0';
  for (const std::string_view value : values) {
    if (value == v) return true;
  }
  return false;
}

}  // namespace

const bool kHaveInteractiveView =
#ifdef HLPTOOL_HAVE_CURSES
    true;
#else
    false;
// Lets RunView compile and link its call without curses; the constant above keeps the call from
// being made.
int RunInteractiveView(const HelpContents&, int, bool) { return kToolFaults; }
#endif

// Writes the site into the folder of the third operand. For the default title, a name without a
// slash makes find_last_of return npos, and npos + 1 wraps to 0, so the whole name is taken;
// docs/a.hlp gives a.hlp.
int RunHtml(const CommandLine& line, OutputSink& /*out*/, OutputSink& err) {
  const std::string& file = line.Operands[1];
  int unread = kToolFaults;
  const std::optional<InputFile> input = ReadInputOrSay(file, err, unread);
  if (!input) return unread;
  const HelpContents& contents = *input->Contents;
  int status = contents.Faults.empty() ? kToolSound : kToolFaults;
  // The pages' titles end in the file's name (without its folder) or --title.
  const std::string title = line.Title ? *line.Title : file.substr(file.find_last_of("/\\") + 1);
  // The site is made a page at a time as it is written.
  std::vector<std::string> names;
  // The names stand in the order of the site's file numbers, because `write` gets only the number
  // and must make the file of that name.
  for (std::size_t i = 0; i < SiteFileCount(contents); ++i) names.push_back(SiteFileName(contents, i));
  const auto write = [&](std::size_t i, OutputSink& sink) { WriteSiteFile(contents, title, i, sink); };
  if (const std::optional<FileFailure> failed = WriteFilesInto(line.Operands[2], names, write, *input)) {
    err.Write("hlptool: " + failed->Message + "\n");
    status = failed->Status;
  }
  err.Write(FaultLines(file, contents.Faults));
  // A failed read outranks the status so far, that of a failed write included.
  return ReadFailed(file, contents, err) ? kToolFaults : status;
}

int RunView(const CommandLine& line, OutputSink& out, OutputSink& err) {
  const std::string& file = line.Operands[1];
  int unread = kToolFaults;
  const std::optional<InputFile> input = ReadInputOrSay(file, err, unread);
  if (!input) return unread;
  const HelpContents& contents = *input->Contents;
  const int status = contents.Faults.empty() ? kToolSound : kToolFaults;
  // The first section, or the contents page when there is no section to show.
  int first = contents.Sections.empty() ? kContentsPage : 0;
  if (line.Operands.size() == 3) {
    const auto n = FindSectionNamed(contents, line.Operands[2]);
    if (!n) {
      err.Write(FaultLines(file, contents.Faults));
      err.Write("hlptool: " + file + " has no section '" + line.Operands[2] + "'\n");
      return kToolFaults;
    }
    first = static_cast<int>(*n);
  }
  const bool colour = line.Colour == ColourChoice::kAlways ||
                      (line.Colour == ColourChoice::kAuto && line.Streams.Output);
  const bool no_colour = line.Colour == ColourChoice::kNever || EnvironmentSays("NO_COLOR", {});
  const bool use_colour = colour && !no_colour;
  if (line.Streams.Input && line.Streams.Output && !line.All) {
    // A negative result means that the terminal could not be taken over; the page is then written
    // as text below.
    const int shown = kHaveInteractiveView ? RunInteractiveView(contents, first, !no_colour) : -1;
    if (shown >= 0) {
      // The view has given the terminal back by now, so these lines do not land on its screen.
      err.Write(FaultLines(file, contents.Faults));
      if (ReadFailed(file, contents, err)) return kToolFaults;
      // A status of the view's own comes first; after a sound run, faults in the contents still
      // decide.
      return shown != kToolSound ? shown : status;
    }
    err.Write(kHaveInteractiveView ? "hlptool: the terminal cannot be used (see TERM); the page is shown as text\n"
                                   : "hlptool: this build has no interactive view (ncurses was missing when it "
                                     "was built); the page is shown as text\n");
  }
  // The true colour form is used only when COLORTERM names it; otherwise colours are kept to the
  // 16 of ANSI.
  const TextColours mode = !use_colour                                        ? TextColours::kNone
                           : EnvironmentSays("COLORTERM", {"truecolor", "24bit"}) ? TextColours::kTrueColour
                                                                                : TextColours::kAnsi16;
  if (line.All) {
    for (std::size_t n = 0; n < contents.Sections.size(); ++n) {
      // An empty line between pages, none before the first.
      if (n != 0) out.Write("\n");
      out.Write(PageText(SectionPage(contents, n), mode));
    }
  } else {
    out.Write(PageText(first == kContentsPage ? ContentsPage(contents)
                                              : SectionPage(contents, static_cast<std::size_t>(first)),
                       mode));
  }
  err.Write(FaultLines(file, contents.Faults));
  return ReadFailed(file, contents, err) ? kToolFaults : status;
}

}  // namespace helpc::tool
