/*
 * One pass sorts each argument into an operand or an option; help, version or an unknown option
 * ends it at once, leaving later arguments unread.
 */
#include "command_line.h"

#include <string_view>

namespace helpc::tool {

namespace {

constexpr std::string_view kColourOption = "--color=";
constexpr std::string_view kTitleOption = "--title=";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, Terminal streams) {
  CommandLine line;
  line.Streams = streams;
  bool options_done = false;
  for (const std::string& a : args) {
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      line.Operands.push_back(a);
      // Tested on the first operand alone: "serve --json" keeps --json as an operand, while "dump
      // serve --json" sets Json.
      if (line.Operands.size() == 1 && a == "serve") options_done = true;
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      line.Help = true;
      return line;
    } else if (a == "--version") {
      line.Version = true;
      return line;
    } else if (a == "--json") {
      line.Json = true;
    } else if (a == "--all") {
      line.All = true;
      line.ViewOptions.push_back(a);
    } else if (a.starts_with(kTitleOption)) {
      // An empty "--title=" still sets Title, to an empty string; the last one given wins.
      line.Title = a.substr(kTitleOption.size());
    } else if (a.starts_with(kColourOption)) {
      line.ViewOptions.push_back(a);
      const std::string_view when = std::string_view(a).substr(kColourOption.size());
      if (when == "always") {
        line.Colour = ColourChoice::kAlways;
      } else if (when == "never") {
        line.Colour = ColourChoice::kNever;
      } else if (when == "auto") {
        line.Colour = ColourChoice::kAuto;
      } else if (line.ColourProblem.empty()) {
        // The first bad word is kept, even if a valid one follows: "--color=red --color=never"
        // gives kNever and the complaint about red.
        line.ColourProblem = "--color takes always, never or auto, not '" + std::string(when) + "'";
      }
    } else {
      // A bare "--color" or "--title" ends here too, since both prefixes include the equals sign.
      line.Unknown = a;
      return line;
    }
  }
  return line;
}

}  // namespace helpc::tool
