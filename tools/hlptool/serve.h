// hlptool serve: a live preview of a help source. The source is compiled
// and its web site served on the loopback address only; on every save it
// is compiled again and the open pages reload themselves.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "ground/sinks.h"

namespace helpc::tool {

// `hlptool serve SOURCE [--port N] ...`: the line's operands are "serve"
// and the rest of the command line as written, which serve reads itself.
// Returns the exit status; in a build without cpp-httplib it says so.
int RunServe(const CommandLine& line, OutputSink& out, OutputSink& err);

// What the rest of serve's line may hold: SOURCE and its options.
inline constexpr int kServeOperandsAtMost = 16;

}  // namespace helpc::tool
