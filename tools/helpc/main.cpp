// helpc HELPSOURCE [HELPFILE]: compiles a help source into a help file.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/sinks.h"

int main(int argc, char** argv) {
  helpc::UseBinaryStandardStreams();
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  helpc::FileSink out(stdout, "standard output", true);
  helpc::FileSink err(stderr, "standard error", false);
  int status = helpc::RunHelpc(parameters, out, err);
  if (!out.Finish() && status != helpc::kExitUnchecked) {
    std::fputs("helpc: cannot write standard output\r\n", stderr);
    status = helpc::kExitUnchecked;
  }
  return status;
}
