// hlptool view and html: the commands, and the rendering of a page as text.
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "cp437.h"
#include "exit_status.h"
#include "fault_lines.h"
#include "files.h"
#include "preview.h"

namespace helpc::tool {

namespace {

bool EnvironmentSays(const char* name, std::initializer_list<std::string_view> values) {
  const char* v = std::getenv(name);
  if (v == nullptr) return false;
  if (values.size() == 0) return *v != '\0';
  for (const std::string_view value : values) {
    if (value == v) return true;
  }
  return false;
}

// The palette number's ANSI colour: the text screen orders the colour bits
// blue, green, red, the ANSI escapes red, green, blue.
int AnsiOf(std::uint8_t colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

void AppendEscape(std::string& out, Colours c, TextColours mode) {
  out += "\x1b[";
  if (mode == TextColours::kTrueColour) {
    const Rgb f = kPalette[c.Foreground], b = kPalette[c.Background];
    out += "38;2;" + Num(int{f.R}) + ";" + Num(int{f.G}) + ";" + Num(int{f.B}) + ";48;2;" + Num(int{b.R}) + ";" +
           Num(int{b.G}) + ";" + Num(int{b.B});
  } else {
    out += Num((c.Foreground & 8 ? 90 : 30) + AnsiOf(c.Foreground)) + ";" +
           Num((c.Background & 8 ? 100 : 40) + AnsiOf(c.Background));
  }
  out += "m";
}

}  // namespace

const bool kHaveInteractiveView =
#ifdef HLPTOOL_HAVE_CURSES
    true;
#else
    false;
int RunInteractiveView(const HelpContents&, int, bool) { return kToolFaults; }
#endif

std::string PageText(const Page& page, TextColours colours) {
  std::string out = page.Title + "\n";
  for (const PageLine& line : page.Lines) {
    bool coloured = false;
    Colours last;
    for (const CellRun& run : RunsOf(line)) {
      if (colours != TextColours::kNone && (!coloured || run.Colour != last)) {
        AppendEscape(out, run.Colour, colours);
        coloured = true;
        last = run.Colour;
      }
      const bool link = run.Link >= 0 && colours == TextColours::kNone;
      const bool square = link && page.Links[static_cast<std::size_t>(run.Link)].Style == LinkStyle::kSquare;
      if (link) out += square ? '[' : '<';
      for (std::size_t i = run.From; i < run.To; ++i) AppendUtf8(out, line[i].Glyph);
      if (link) out += square ? ']' : '>';
    }
    if (coloured) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

int RunHtml(const CommandLine& line, OutputSink& /*out*/, OutputSink& err) {
  const std::string& file = line.Operands[1];
  const std::optional<InputFile> input = ReadInputOrSay(file, err);
  if (!input) return kToolFaults;
  const HelpContents contents = ReadHelpContents(input->Bytes);
  int status = contents.Faults.empty() ? kToolSound : kToolFaults;
  // The pages' titles end in the file's name (without its folder) or --title.
  const std::string title = line.Title ? *line.Title : file.substr(file.find_last_of("/\\") + 1);
  if (const std::optional<FileFailure> failed = WriteFilesInto(line.Operands[2], BuildSite(contents, title), *input)) {
    err.Write("hlptool: " + failed->Message + "\n");
    status = failed->Status;
  }
  err.Write(FaultLines(file, contents.Faults));
  return status;
}

int RunView(const CommandLine& line, OutputSink& out, OutputSink& err) {
  const std::string& file = line.Operands[1];
  const std::optional<InputFile> input = ReadInputOrSay(file, err);
  if (!input) return kToolFaults;
  const HelpContents contents = ReadHelpContents(input->Bytes);
  const int status = contents.Faults.empty() ? kToolSound : kToolFaults;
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
    const int shown = kHaveInteractiveView ? RunInteractiveView(contents, first, !no_colour) : -1;
    if (shown >= 0) {
      err.Write(FaultLines(file, contents.Faults));
      return shown != kToolSound ? shown : status;
    }
    err.Write(kHaveInteractiveView ? "hlptool: the terminal cannot be used (see TERM); the page is shown as text\n"
                                   : "hlptool: this build has no interactive view (ncurses was missing when it "
                                     "was built); the page is shown as text\n");
  }
  const TextColours mode = !use_colour                                        ? TextColours::kNone
                           : EnvironmentSays("COLORTERM", {"truecolor", "24bit"}) ? TextColours::kTrueColour
                                                                                : TextColours::kAnsi16;
  if (line.All) {
    for (std::size_t n = 0; n < contents.Sections.size(); ++n) {
      if (n != 0) out.Write("\n");
      out.Write(PageText(SectionPage(contents, n), mode));
    }
  } else {
    out.Write(PageText(first == kContentsPage ? ContentsPage(contents)
                                              : SectionPage(contents, static_cast<std::size_t>(first)),
                       mode));
  }
  err.Write(FaultLines(file, contents.Faults));
  return status;
}

}  // namespace helpc::tool
