// hlptool serve: a live preview of a help source. The source is compiled
// and its web site served on the loopback address only; on every save it
// is compiled again and the open pages reload themselves.
#pragma once

#include <string>
#include <vector>

#include "ground/sinks.h"

namespace helpc::tool {

// `hlptool serve SOURCE [--port N] ...` (args[0] is "serve"); returns the
// exit status. In a build without cpp-httplib it says so.
int RunServe(const std::vector<std::string>& args, OutputSink& out, OutputSink& err);

}  // namespace helpc::tool
