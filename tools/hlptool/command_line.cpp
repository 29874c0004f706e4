/*
 * Sorts an argument list into a CommandLine in one pass from left to right, with operands kept in
 * order and options taken wherever they stand. A bad value for a numeric option or for --color
 * does not end the pass: the first message of each sort is kept in the result, for the caller to
 * look at. Help, version and an unknown option return at once, so arguments after them are never
 * read.
 */
#include "command_line.h"

#include <optional>
#include <string_view>

namespace helpc::tool {

namespace {

constexpr std::string_view kColourOption = "--color=";
constexpr std::string_view kTitleOption = "--title=";
constexpr std::string_view kPortOption = "--port";
constexpr std::string_view kExitAfterOption = "--exit-after=";
constexpr std::string_view kMaxRequestsOption = "--max-requests=";

// A number from `least` to `most` written in decimal digits, or nothing.
std::optional<long> Number(std::string_view text, long least, long most) {
  // Nine digits reach at most 999999999, which fits even a 32-bit long, so the sum below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long v = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + (ch - '0');
  }
  if (v < least || v > most) return std::nullopt;
  return v;
}

// The value of one of serve's numeric options, or nothing with the first
// problem of the line set.
std::optional<long> ServeNumber(CommandLine& line, std::string_view option, std::string_view value, long least,
                                long most, std::string_view what) {
  const auto n = Number(value, least, most);
  // A later bad value still yields nothing, but the first message stands.
  if (!n && line.ServeProblem.empty()) {
    line.ServeProblem = std::string(option) + " takes " + std::string(what) + ", not '" + std::string(value) + "'";
  }
  return n;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, Terminal streams) {
  CommandLine line;
  line.Streams = streams;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument are operands, not options.
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      line.Operands.push_back(a);
    } else if (a == kPortOption || a.starts_with(std::string(kPortOption) + "=")) {
      line.ServeOptions.push_back(std::string(kPortOption));
      std::string value;
      if (a != kPortOption) {
        value = a.substr(kPortOption.size() + 1);
      } else if (i + 1 < args.size() && !args[i + 1].starts_with('-')) {
        value = args[++i];  // not an option that follows: --port --help still helps
      }
      // A bad value leaves an earlier good port in place, whereas the two options below are reset
      // by one.
      if (const auto n = ServeNumber(line, kPortOption, value, 0, 65535, "a number from 0 to 65535")) {
        line.Port = static_cast<int>(*n);
      }
    } else if (a.starts_with(kExitAfterOption)) {
      // Recorded without its "=" and value: "--exit-after=5" is kept as "--exit-after".
      line.ServeOptions.push_back(a.substr(0, kExitAfterOption.size() - 1));
      line.ExitAfter = ServeNumber(line, "--exit-after", a.substr(kExitAfterOption.size()), 1, 86400,
                                   "a number of seconds from 1 to 86400");
    } else if (a.starts_with(kMaxRequestsOption)) {
      line.ServeOptions.push_back(a.substr(0, kMaxRequestsOption.size() - 1));
      line.MaxRequests = ServeNumber(line, "--max-requests", a.substr(kMaxRequestsOption.size()), 1, 100000000,
                                     "a number from 1 to 100000000");
    } else if (a == "--") {
      options_done = true;
    } else if (a == "--help" || a == "-h") {
      // Order decides: an unknown option standing before --help has already returned, with Help
      // still false.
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
      // "--title=" gives an empty title, which differs from having none.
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
        line.ColourProblem = "--color takes always, never or auto, not '" + std::string(when) + "'";
      }
    } else {
      // The prefixes above include their "=", so a bare "--color" or "--exit-after" also ends
      // here.
      line.Unknown = a;
      return line;
    }
  }
  return line;
}

}  // namespace helpc::tool
