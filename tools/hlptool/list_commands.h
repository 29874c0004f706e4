// hlptool check and hlptool dump: a help file's faults, and its listing.
#pragma once

#include "command_line.h"
#include "ground/sinks.h"

namespace helpc::tool {

// `check FILE` and `dump [--json] FILE` on a command line that fits them.
int RunCheck(const CommandLine& line, OutputSink& out, OutputSink& err);
int RunDump(const CommandLine& line, OutputSink& out, OutputSink& err);

}  // namespace helpc::tool
