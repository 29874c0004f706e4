// hlptool serve: a live preview of a help source. The source is compiled
// and its web site served on the loopback address only; on every save it
// is compiled again and the open pages reload themselves.
#pragma once

#include "command_line.h"
#include "ground/sinks.h"

namespace helpc::tool {

// `hlptool serve [OPTIONS] SOURCE` on a command line that fits it (the one
// command table checks its operands and options). Returns the exit status;
// on a system without serve's sockets it says so.
int RunServe(const CommandLine& line, OutputSink& out, OutputSink& err);

}  // namespace helpc::tool
