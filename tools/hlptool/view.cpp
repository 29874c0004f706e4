// hlptool view and html: the command lines, the text rendering, and the
// writing of the site.
#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cp437.h"
#include "hlptool.h"
#include "preview.h"

namespace helpc::tool {

namespace {

bool gInputIsTerminal = false;
bool gOutputIsTerminal = false;

enum class ColourChoice { kAuto, kAlways, kNever };

struct ViewOptions {
  bool All = false;
  ColourChoice Colour = ColourChoice::kAuto;
};

constexpr std::string_view kColourOption = "--color=";
constexpr std::string_view kTitleOption = "--title=";

ViewOptions ParseOptions(const std::vector<std::string>& options, std::string* problem) {
  ViewOptions v;
  for (const std::string& o : options) {
    if (o == "--all") {
      v.All = true;
    } else if (o.starts_with(kColourOption)) {
      const std::string_view when = std::string_view(o).substr(kColourOption.size());
      if (when == "always") {
        v.Colour = ColourChoice::kAlways;
      } else if (when == "never") {
        v.Colour = ColourChoice::kNever;
      } else if (when == "auto") {
        v.Colour = ColourChoice::kAuto;
      } else if (problem != nullptr && problem->empty()) {
        *problem = "--color takes always, never or auto, not '" + std::string(when) + "'";
      }
    }
  }
  return v;
}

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

std::string WriteSite(const std::vector<SiteFile>& files, const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(PathOf(dir), ec);
  if (ec) return "cannot make " + dir + ": " + ec.message();
  for (const SiteFile& f : files) {
    const fs::path path = PathOf(dir) / f.Name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(f.Bytes.data(), static_cast<std::streamsize>(f.Bytes.size()));
    out.close();
    if (!out) return "cannot write " + path.string();
  }
  return {};
}

}  // namespace

const bool kHaveInteractiveView =
#ifdef HLPTOOL_HAVE_CURSES
    true;
#else
    false;
int RunInteractiveView(const HelpContents&, int, bool) { return kToolFaults; }
#endif

void SetViewTerminal(bool input_is_terminal, bool output_is_terminal) {
  gInputIsTerminal = input_is_terminal;
  gOutputIsTerminal = output_is_terminal;
}

bool IsPreviewOption(std::string_view arg) {
  return arg == "--all" || arg.starts_with(kColourOption) || arg.starts_with(kTitleOption);
}

std::string PreviewUsageProblem(const std::vector<std::string>& operands, const std::vector<std::string>& options) {
  const std::string& command = operands[0];
  std::string problem;
  ParseOptions(options, &problem);
  if (!problem.empty()) return problem;
  for (const std::string& o : options) {
    const bool title = o.starts_with(kTitleOption);
    if (command == "html" && !title) return o + " goes with view only";
    if (command != "html" && title) return "--title goes with html only";
  }
  if (operands.size() < 2) return "missing FILE for " + command;
  if (command == "html" && operands.size() < 3) return "missing OUTDIR for html";
  if (operands.size() > 3) return "too many operands for " + command;
  if (command == "view" && operands.size() == 3 && ParseOptions(options, nullptr).All) {
    return "--all shows every section: no SECTION goes with it";
  }
  return {};
}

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

int RunPreview(const std::vector<std::string>& operands, const std::vector<std::string>& options, OutputSink& out,
               OutputSink& err) {
  const std::string& command = operands[0];
  const std::string& file = operands[1];
  const ViewOptions opts = ParseOptions(options, nullptr);
  std::string problem;
  const auto bytes = ReadWholeFile(file, problem);
  if (!bytes) {
    err.Write("hlptool: cannot read " + file + ": " + problem + "\n");
    return kToolFaults;
  }
  const HelpContents contents = ReadHelpContents(*bytes);
  int status = contents.Faults.empty() ? kToolSound : kToolFaults;

  if (command == "html") {
    std::string title = file.substr(file.find_last_of("/\\") + 1);  // the file's name, without its folder
    for (const std::string& o : options) {
      if (o.starts_with(kTitleOption)) title = o.substr(kTitleOption.size());
    }
    problem = WriteSite(BuildSite(contents, title), operands[2]);
    if (!problem.empty()) {
      err.Write("hlptool: " + problem + "\n");
      status = kToolFaults;
    }
    err.Write(FaultLines(file, contents.Faults));
    return status;
  }

  int first = contents.Sections.empty() ? kContentsPage : 0;
  if (operands.size() == 3) {
    const auto n = FindSectionNamed(contents, operands[2]);
    if (!n) {
      err.Write(FaultLines(file, contents.Faults));
      err.Write("hlptool: " + file + " has no section '" + operands[2] + "'\n");
      return kToolFaults;
    }
    first = static_cast<int>(*n);
  }
  const bool colour = opts.Colour == ColourChoice::kAlways ||
                      (opts.Colour == ColourChoice::kAuto && gOutputIsTerminal);
  const bool no_colour = opts.Colour == ColourChoice::kNever || EnvironmentSays("NO_COLOR", {});
  const bool use_colour = colour && !no_colour;
  if (gInputIsTerminal && gOutputIsTerminal && !opts.All) {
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
  if (opts.All) {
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
