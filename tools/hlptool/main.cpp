// hlptool check FILE | dump [--json] FILE: checks and lists help files.
#include <cstdio>
#include <string>
#include <vector>

#include "ground/sinks.h"
#include "hlptool.h"

int main(int argc, char** argv) {
  helpc::UseBinaryStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  helpc::FileSink out(stdout, "standard output", false);
  helpc::FileSink err(stderr, "standard error", false);
  int status = helpc::tool::RunHlptool(args, out, err);
  if (!out.Finish()) {
    std::fputs("hlptool: cannot write standard output\n", stderr);
    if (status == helpc::tool::kToolSound) status = helpc::tool::kToolFaults;
  }
  return status;
}
