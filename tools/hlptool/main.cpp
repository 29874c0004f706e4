// hlptool: checks, lists and previews help files.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ground/sinks.h"
#include "hlptool.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace {

int Run(const std::vector<std::string>& args) {
  helpc::UseBinaryStandardStreams();
  helpc::FileSink out(stdout, "standard output", false);
  helpc::FileSink err(stderr, "standard error", false);
  int status = helpc::tool::RunHlptool(args, out, err, {isatty(0) != 0, isatty(1) != 0});
  if (!out.Finish()) {
    const std::string reason = out.Error != 0 ? std::string(": ") + std::strerror(out.Error) : std::string();
    std::fputs(("hlptool: cannot write standard output" + reason + "\n").c_str(), stderr);
    if (status == helpc::tool::kToolSound) status = helpc::tool::kToolFaults;
  }
  return status;
}

}  // namespace

#ifdef _WIN32

// The arguments as the platform gives them, in full, as UTF-8: a file name
// with characters outside the ANSI code page still names its file.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const int wide = static_cast<int>(std::wcslen(argv[i]));
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, arg.data(), n, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  return Run(args);
}

#else

int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }

#endif
