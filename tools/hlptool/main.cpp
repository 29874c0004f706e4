// hlptool check FILE | dump [--json] FILE: checks and lists help files.
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "hlptool.h"

namespace {

// Standard output or standard error, written as bytes; remembers a failed
// write so that the exit status can tell of it.
class FileSink final : public helpc::OutputSink {
 public:
  explicit FileSink(std::FILE* f) : file_(f) {}
  void Write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed = true;
  }
  bool failed = false;

 private:
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  FileSink out(stdout);
  FileSink err(stderr);
  int status = helpc::tool::RunHlptool(args, out, err);
  if (std::fflush(stdout) != 0 || out.failed) {
    std::fputs("hlptool: cannot write standard output\n", stderr);
    if (status == helpc::tool::kToolSound) status = helpc::tool::kToolFaults;
  }
  return status;
}
