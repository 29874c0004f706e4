// Sinks of bytes: where diagnostics (standard output) and reports of
// unchecked failures (standard error) go. Writes are binary: bytes pass
// unchanged.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "ground/diagnostic.h"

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

// Drops everything written, and every diagnostic handed to it.
class DiscardSink final : public OutputSink, public DiagnosticSink {
 public:
  void Write(std::string_view) override {}
  void Take(const Diagnostic&) override {}
};

// Writes bytes unchanged to a C stream. A failed write is remembered, with
// its reason; with fail_at_once each write reaches the system before Write
// returns, and one that fails ends the run as an unchecked failure, as a
// failed write of a diagnostic must (before the help file's next write).
class FileSink final : public OutputSink {
 public:
  FileSink(std::FILE* file, const char* what, bool fail_at_once)
      : File(file), What(what), FailAtOnce(fail_at_once) {}

  void Write(std::string_view bytes) override;

  // Flushes the stream; false when it or an earlier write failed.
  bool Finish();

  bool Failed = false;
  int Error = 0;  // errno of the first failure, 0 when it gave none

 private:
  std::FILE* File;
  const char* What;
  bool FailAtOnce;
};

// Puts standard output and standard error into binary mode where the
// platform's default is text, so that a line end is written as the bytes
// given and nothing else.
void UseBinaryStandardStreams();

// Makes the standard streams fit for a run, before any file is opened: on
// POSIX systems descriptors 0 to 2 that were left closed are opened on the
// null device (so that no file of the run takes one of them and receives
// what is meant for standard output), and SIGPIPE is ignored (so that a
// reader that went away makes a write fail, with its reason, in place of
// ending the process unreported); then the streams are made binary. False
// when the null device cannot be opened, errno telling why.
bool PrepareStandardStreams();

}  // namespace helpc
