// The run driver: the command line, the two files and the order of the
// passes. A run is a plain function call; it can be made any number of
// times in one process.
#pragma once

#include <string>
#include <vector>

#include "ground/file_system.h"
#include "ground/sinks.h"

namespace helpc {

// Exit statuses of a run.
inline constexpr int kExitClean = 0;      // the help file is complete, nothing was reported
inline constexpr int kExitReported = 1;   // a located or a fatal error was reported
inline constexpr int kExitUnchecked = 2;  // an unchecked failure, reported on `errors`

// How a run went, beyond its exit status.
struct RunReport {
  // 0: nothing failed; 1: the run failed before or in pass 1 (nothing but
  // an empty help file is left); 2: it failed in pass 2 or while writing the
  // tables (the section bodies written so far are left).
  int FailedPass = 0;
  // The sections that pass 1 registered.
  int Sections = 0;
};

// Compiles as `helpc PARAMETERS...` would: diagnostics go to `diagnostics`,
// the report of an unchecked failure to `errors`, and every file operation
// is made through `files`. Returns the exit status.
int RunHelpc(const std::vector<NativeName>& parameters, OutputSink& diagnostics, OutputSink& errors,
             RunReport* report = nullptr, FileSystem& files = PlatformFiles());

}  // namespace helpc
