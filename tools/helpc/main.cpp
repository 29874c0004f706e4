// helpc HELPSOURCE [HELPFILE]: compiles a help source into a help file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/diagnostics.h"
#include "ground/sinks.h"
#include "hints.h"

namespace {

int Run(const std::vector<helpc::NativeName>& parameters) {
  if (!helpc::PrepareStandardStreams()) {
    std::fputs(helpc::WithReason("helpc: cannot open the null device", errno).append("\r\n").c_str(), stderr);
    return helpc::kExitUnchecked;
  }
  helpc::FileSink out(stdout, "standard output", true);
  helpc::FileSink err(stderr, "standard error", false);
  int status = helpc::RunHelpc(parameters, out, err);
  if (!out.Finish() && status != helpc::kExitUnchecked) {
    err.Write("helpc: " + helpc::WithReason("cannot write standard output", out.Error) + "\r\n");
    status = helpc::kExitUnchecked;
  }
  const std::string hints = helpc::MakeHints(parameters, status, helpc::PlatformFiles());
  if (!hints.empty()) {
    // A hint that cannot be written changes nothing of the run.
    err.Write(hints);
    err.Finish();
  }
  return status;
}

}  // namespace

#ifdef _WIN32

// The parameters as the platform gives them, in full: a name with
// characters outside the ANSI code page still names its file.
int wmain(int argc, wchar_t** argv) { return Run(std::vector<helpc::NativeName>(argv + 1, argv + argc)); }

#else

int main(int argc, char** argv) { return Run(std::vector<helpc::NativeName>(argv + 1, argv + argc)); }

#endif
