// A diagnostic as a value, and the sinks that take them. The compiler
// hands every diagnostic it raises to the sink of its scan state; the
// printing sink (ground/diagnostics.h) writes it as helpc prints it, and a
// tool that needs the diagnostics as data takes the values themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ground/text.h"

namespace helpc {

enum class DiagnosticKind {
  kLocated,  // a located error: the line, the line as shown, a caret column
  kFatal,    // a fatal error: one line, and the run ends
};

struct Diagnostic {
  DiagnosticKind Kind = DiagnosticKind::kLocated;
  // The logical line it names (LineNumber of the pass); 0 for a fatal error.
  std::int64_t Line = 0;
  // The 1-based position in the line that the caret marks; 0 for none.
  int Column = 0;
  Text Message;
  // CurrentLine at the moment of the report, with what pass 2 has already
  // changed in it; empty for a fatal error.
  Text Shown;
};

class DiagnosticSink {
 public:
  virtual void Take(const Diagnostic& d) = 0;

 protected:
  ~DiagnosticSink() = default;
};

// Keeps every diagnostic taken, in order.
class DiagnosticList final : public DiagnosticSink {
 public:
  void Take(const Diagnostic& d) override { All.push_back(d); }
  std::vector<Diagnostic> All;
};

// Keeps the first diagnostic taken and drops the others.
class FirstDiagnostic final : public DiagnosticSink {
 public:
  void Take(const Diagnostic& d) override {
    if (!First) First = d;
  }
  std::optional<Diagnostic> First;
};

}  // namespace helpc
