// The run driver: the command line, the two files and the order of the
// passes. A run is a plain function call; it can be made any number of
// times in one process.
#pragma once

#include <string>
#include <vector>

namespace helpc {

struct Compiler;
class OutputSink;

// Exit statuses of a run.
inline constexpr int kExitClean = 0;      // the help file is complete, nothing was reported
inline constexpr int kExitReported = 1;   // a located or a fatal error was reported
inline constexpr int kExitUnchecked = 2;  // an unchecked failure, reported on `errors`

// Compiles as `helpc PARAMETERS...` would: diagnostics go to `diagnostics`,
// the report of an unchecked failure to `errors`. Returns the exit status.
int RunHelpc(const std::vector<std::string>& parameters, OutputSink& diagnostics, OutputSink& errors);

void OpenFiles(Compiler& c);
void RunPass1(Compiler& c);
void RunPass2(Compiler& c);

}  // namespace helpc
