// hlptool's command line, read once: the operands (the command first), and
// the options wherever they stand, their values judged.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace helpc::tool {

enum class ColourChoice { kAuto, kAlways, kNever };

// What the streams of the run are; in-process runs have no terminal.
struct Terminal {
  bool Input = false;
  bool Output = false;
};

struct CommandLine {
  std::vector<std::string> Operands;
  bool Help = false;     // --help or -h: nothing else counts
  bool Version = false;  // --version
  bool Json = false;     // --json
  bool All = false;      // --all
  ColourChoice Colour = ColourChoice::kAuto;
  std::vector<std::string> ViewOptions;  // --all and --color=WHEN as written
  std::string ColourProblem;             // a --color=WHEN of another WHEN
  std::optional<std::string> Title;      // --title=TEXT
  // serve's: --port N (or --port=N), --exit-after=SECONDS, --max-requests=N.
  std::optional<int> Port;
  std::optional<long> ExitAfter, MaxRequests;
  std::vector<std::string> ServeOptions;  // those of them as written
  std::string ServeProblem;               // the first of their values that is none
  std::string Unknown;                   // the first option that is none of these
  Terminal Streams;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args, Terminal streams = {});

}  // namespace helpc::tool
