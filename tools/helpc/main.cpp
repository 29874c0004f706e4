// helpc HELPSOURCE [HELPFILE]: compiles a help source into a help file.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "driver/diagnostics.h"
#include "driver/run.h"
#include "driver/state.h"

namespace {

// Standard output or standard error, written as bytes; a failed write is an
// unchecked failure.
class FileSink final : public helpc::OutputSink {
 public:
  FileSink(std::FILE* f, const char* what) : file_(f), what_(what) {}
  void Write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      helpc::FailUnchecked(std::string("cannot write ") + what_);
    }
  }

 private:
  std::FILE* file_;
  const char* what_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::vector<std::string> parameters(argv + 1, argv + argc);
  FileSink out(stdout, "standard output");
  FileSink err(stderr, "standard error");
  int status = helpc::RunHelpc(parameters, out, err);
  if (std::fflush(stdout) != 0 && status != helpc::kExitUnchecked) {
    std::fprintf(stderr, "helpc: cannot write standard output\r\n");
    status = helpc::kExitUnchecked;
  }
  return status;
}
