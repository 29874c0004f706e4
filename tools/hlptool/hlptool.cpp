/*
 * Turns an argument list into one run of a command and gives back its exit status. A constant
 * table holds, for each command, its texts, the operands and options it takes and the procedure to
 * run; the usage text, the help and the checks are all worked out from it. A parsed command line
 * passes through those checks in a fixed order, and the first problem found is the one reported.
 * The command's procedure gets control only once they all pass, so it can count on having its
 * required operands.
 */
#include "hlptool.h"

#include <array>
#include <new>
#include <string_view>

#include "command_line.h"
#include "decompile.h"
#include "helpc_version.h"
#include "list_commands.h"
#include "preview.h"
#include "serve.h"

namespace helpc::tool {

namespace {

// One command of hlptool: its name, its line of the usage, its lines of
// --help, its operands after the name, which options go with it, and the
// procedure that runs it on a command line that fits.
struct Command {
  std::string_view Name;
  std::string_view Usage;
  // Each text carries its own line ends, since HelpText joins them with nothing between.
  std::string_view Summary;
  // An empty entry asks for nothing. OperandProblem matches entry k with the operand k places
  // after the command name.
  std::array<std::string_view, 2> Needs;  // the operands it must have, as --help names them
  // Where this exceeds the filled entries of Needs, the rest are optional: view needs FILE and
  // allows 2, so SECTION may be left out.
  int Most;                               // operands after the name, at most
  bool Preview;                           // takes the view's options, to refuse them by name (view, html)
  bool ViewOptions;                       // --all and --color=WHEN
  bool Json;                              // --json
  int (*Run)(const CommandLine&, OutputSink&, OutputSink&);
  // This and Serve come last with defaults, so that a table row may stop after Run.
  bool Title = false;  // --title=TEXT
  bool Serve = false;  // --port N, --exit-after=SECONDS, --max-requests=N
};

// Rows are filled in by position, so a field added or moved in Command shifts every row. Their
// order is also the order in the usage and the help. HLPTOOL_HAVE_JSON counts by its value,
// HLPTOOL_HAVE_CURSES by being defined at all.
constexpr Command kCommands[] = {
    {"check", "check FILE",
     "  check FILE        report every fault of FILE, one line each, naming its\n"
     "                    byte offset; silent when FILE is sound\n",
     {"FILE", {}}, 1, false, false, false, RunCheck},
    // dump --json is offered only where this build has it.
    {"dump",
#if HLPTOOL_HAVE_JSON
     "dump [--json] FILE",
#else
     "dump FILE",
#endif
     "  dump FILE         list the trailer, the areas and every section of FILE\n"
     "                    with its strings and links\n"
#if HLPTOOL_HAVE_JSON
     "  dump --json FILE  the same listing as one JSON document\n"
#endif
     ,
     {"FILE", {}}, 1, false, false, true, RunDump},
    {"view", "view [--all] [--color=WHEN] FILE [SECTION]",
     "  view FILE [SECTION]\n"
     "                    show a section (by name or number; the first when\n"
#ifdef HLPTOOL_HAVE_CURSES
     "                    none is named) as its reader sees it: on a terminal\n"
     "                    interactively, otherwise as text\n"
#else
     "                    none is named) as its reader sees it, as text\n"
#endif
     "    --all           as text: every section in order\n"
     "    --color=WHEN    colours in the text: auto (on a terminal), always,\n"
     "                    never; NO_COLOR in the environment turns them off\n",
     {"FILE", {}}, 2, true, true, false, RunView},
    {"html", "html [--title=TEXT] FILE OUTDIR",
     "  html FILE OUTDIR  write FILE as a web site into OUTDIR\n"
     "    --title=TEXT    what ends every page's title (default: FILE's name)\n",
     {"FILE", "OUTDIR"}, 2, true, false, false, RunHtml, true},
    {"serve", "serve [--port N] [--title=TEXT] SOURCE",
     "  serve SOURCE      serve the site of a help source on http://127.0.0.1:N/\n"
     "                    (this machine only), compiling it again on every\n"
     "                    save; the pages open in a browser follow\n"
     "    --port N        the port (default 8080; 0: any free one)\n"
     "    --title=TEXT    what ends every page's title (default: SOURCE's name)\n"
     "    --exit-after=SECONDS, --max-requests=N\n"
     "                    stop after that long, or after that many requests\n",
     {"SOURCE", {}}, 1, false, false, false, RunServe, true, true},
    {"decompile", "decompile FILE [OUT]",
     "  decompile FILE [OUT]\n"
     "                    write a help source that helpc compiles back to\n"
     "                    FILE's bytes, to OUT or to standard output\n",
     {"FILE", {}}, 2, false, false, false, RunDecompileCommand},
};

constexpr std::string_view kHelpLead = "Checks, lists and previews help files written by helpc.\n\n";
constexpr std::string_view kHelpTail =
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 when FILE is sound, 1 when it has faults or cannot be\n"
    "read (or, for decompile, holds a string that no source gives), 2 when\n"
    "the command line is wrong.\n";

// Only the first command finds the text still empty and gets "usage: "; the others get as many
// spaces, so that the names line up.
std::string UsageText() {
  std::string text;
  for (const Command& c : kCommands) {
    text += text.empty() ? "usage: hlptool " : "       hlptool ";
    text += c.Usage;
    text += '\n';
  }
  return text + "       hlptool --help | --version\n";
}

std::string HelpText() {
  std::string text = UsageText() + "\n" + std::string(kHelpLead);
  for (const Command& c : kCommands) text += c.Summary;
  return text + std::string(kHelpTail);
}

// Returns the status so that a caller can report and end in one statement.
int Usage(OutputSink& err, const std::string& problem) {
  err.Write("hlptool: " + problem + "\n");
  err.Write(UsageText());
  return kToolUsage;
}

// The name must match exactly. The result points into the constant table, so it stays valid and
// nobody frees it; null means no such command.
const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands) {
    if (c.Name == name) return &c;
  }
  return nullptr;
}

// What is wrong with the options of a command line for `c`, or empty.
std::string OptionProblem(const Command& c, const CommandLine& line) {
  // The order decides which message wins. A command without Preview refuses view's options here,
  // before a bad colour is looked at; html passes on, hears of a bad colour first, and is refused
  // by name two checks later.
  if (!c.Preview && !line.ViewOptions.empty()) return line.ViewOptions[0] + " goes with view only";
  if (line.Json && !c.Json) return "--json goes with dump only";
  if (c.Preview && !line.ColourProblem.empty()) return line.ColourProblem;
  if (!c.ViewOptions && !line.ViewOptions.empty()) return line.ViewOptions[0] + " goes with view only";
  if (!c.Title && line.Title) return "--title goes with html and serve only";
  if (!c.Serve && !line.ServeOptions.empty()) return line.ServeOptions[0] + " goes with serve only";
  // Reached with serve's options only for a command that takes them; the check above has turned
  // the others away.
  if (c.Serve && !line.ServeProblem.empty()) return line.ServeProblem;
  return {};
}

// What is wrong with its operands, or empty.
std::string OperandProblem(const Command& c, const CommandLine& line) {
  const std::string name(c.Name);
  // Operands[0] is the command name. The list must not be empty, or the subtraction would wrap
  // round; RunCommandLine makes sure of that before it calls.
  const std::size_t given = line.Operands.size() - 1;
  // Starts at the first operand not given: "html FILE" has given 1, so Needs[1] yields "missing
  // OUTDIR for html". With two or more given the loop does not run.
  for (std::size_t k = given; k < c.Needs.size(); ++k) {
    if (!c.Needs[k].empty()) return "missing " + std::string(c.Needs[k]) + " for " + name;
  }
  if (given > static_cast<std::size_t>(c.Most)) return "too many operands for " + name;
  // A second operand is the SECTION, which contradicts --all.
  if (c.ViewOptions && line.All && given == 2) return "--all shows every section: no SECTION goes with it";
  return {};
}

int RunCommandLine(const CommandLine& line, OutputSink& out, OutputSink& err) {
  // Help and then version come before every check, so they answer even when the line also has an
  // unknown option or no command.
  if (line.Help) {
    out.Write(HelpText());
    return kToolSound;
  }
  if (line.Version) {
    out.Write("hlptool " HELPC_VERSION "\n");
    return kToolSound;
  }
  if (!line.Unknown.empty()) return Usage(err, "unknown option '" + line.Unknown + "'");
  if (line.Operands.empty()) return Usage(err, "missing command");
  const Command* c = FindCommand(line.Operands[0]);
  if (c == nullptr) return Usage(err, "unknown command '" + line.Operands[0] + "'");
  if (const std::string problem = OptionProblem(*c, line); !problem.empty()) return Usage(err, problem);
  // Stands after OptionProblem, so that --json with another command is told that it goes with dump
  // only, and before the operands, so that a missing FILE does not hide this reason. The usage is
  // not printed here.
  if (line.Json && !kHaveJsonListing) {
    err.Write("hlptool: dump --json is not in this build (it needs nlohmann-json, Debian package nlohmann-json3-dev)\n");
    return kToolUsage;
  }
  if (const std::string problem = OperandProblem(*c, line); !problem.empty()) return Usage(err, problem);
  return c->Run(line, out, err);
}

}  // namespace

// Parsing and running both lie inside the try, so memory running out in either ends in a message
// and a status. Other exceptions pass to the caller, and what was already written to `out` stays
// written.
int RunHlptool(const std::vector<std::string>& args, OutputSink& out, OutputSink& err, Terminal streams) {
  try {
    return RunCommandLine(ParseCommandLine(args, streams), out, err);
  } catch (const std::bad_alloc&) {
    err.Write("hlptool: out of memory\n");
    return kToolFaults;
  }
}

}  // namespace helpc::tool
