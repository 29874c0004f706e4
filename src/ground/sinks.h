// Sinks of bytes: where diagnostics (standard output) and reports of
// unchecked failures (standard error) go. Writes are binary: bytes pass
// unchanged.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace helpc {

class OutputSink {
 public:
  virtual void Write(std::string_view bytes) = 0;

 protected:
  ~OutputSink() = default;
};

// Collects everything written, for in-process runs.
class StringSink final : public OutputSink {
 public:
  void Write(std::string_view bytes) override { Written.append(bytes); }
  std::string Written;
};

// Drops everything written.
class DiscardSink final : public OutputSink {
 public:
  void Write(std::string_view) override {}
};

// Writes bytes unchanged to a C stream. A failed write is remembered; with
// fail_at_once it also ends the run as an unchecked failure, as a failed
// write of a diagnostic must.
class FileSink final : public OutputSink {
 public:
  FileSink(std::FILE* file, const char* what, bool fail_at_once)
      : File(file), What(what), FailAtOnce(fail_at_once) {}

  void Write(std::string_view bytes) override;

  // Flushes the stream; false when it or an earlier write failed.
  bool Finish() { return std::fflush(File) == 0 && !Failed; }

  bool Failed = false;

 private:
  std::FILE* File;
  const char* What;
  bool FailAtOnce;
};

// Puts standard output and standard error into binary mode where the
// platform's default is text, so that a line end is written as the bytes
// given and nothing else.
void UseBinaryStandardStreams();

}  // namespace helpc
