// hlptool's command line, read once: the operands (the command first), and
// the options wherever they stand. serve reads its own options: what
// follows its name goes to it as operands, as written.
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
  std::string Unknown;                   // the first option that is none of these
  Terminal Streams;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args, Terminal streams = {});

}  // namespace helpc::tool
