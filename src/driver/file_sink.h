// Standard output and standard error as sinks of bytes, for the tools' mains.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "driver/diagnostics.h"
#include "driver/state.h"

namespace helpc {

// Writes bytes unchanged to a C stream. A failed write is remembered; with
// fail_at_once it also ends the run as an unchecked failure, as a failed
// write of a diagnostic must.
class FileSink final : public OutputSink {
 public:
  FileSink(std::FILE* file, const char* what, bool fail_at_once)
      : file_(file), what_(what), fail_at_once_(fail_at_once) {}

  void Write(std::string_view bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return;
    failed = true;
    if (fail_at_once_) FailUnchecked(std::string("cannot write ") + what_);
  }

  // Flushes the stream; false when it or an earlier write failed.
  bool Finish() { return std::fflush(file_) == 0 && !failed; }

  bool failed = false;

 private:
  std::FILE* file_;
  const char* what_;
  bool fail_at_once_;
};

// Puts standard output and standard error into binary mode where the
// platform's default is text, so that a line end is written as the bytes
// given and nothing else.
void UseBinaryStandardStreams();

}  // namespace helpc
