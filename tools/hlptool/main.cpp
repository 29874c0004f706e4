// hlptool: checks, lists and previews help files.
#include <cstdio>
#include <string>
#include <vector>

#include "ground/sinks.h"
#include "hlptool.h"
#include "preview.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  helpc::UseBinaryStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  helpc::tool::SetViewTerminal(isatty(0) != 0, isatty(1) != 0);
  helpc::FileSink out(stdout, "standard output", false);
  helpc::FileSink err(stderr, "standard error", false);
  int status = helpc::tool::RunHlptool(args, out, err);
  if (!out.Finish()) {
    std::fputs("hlptool: cannot write standard output\n", stderr);
    if (status == helpc::tool::kToolSound) status = helpc::tool::kToolFaults;
  }
  return status;
}
