// The state a scan of one line needs, and nothing more: the line, the pass
// (pass 2 edits the line as it is scanned), the number of the line for
// diagnostics, the error flag and the sink that takes the diagnostics. The compiler holds
// one for the line it reads; a tool that scans a stored line keeps its own
// on the stack.
#pragma once

#include <cstdint>

#include "ground/diagnostic.h"
#include "ground/sinks.h"
#include "ground/text.h"

namespace helpc {

struct ScanState {
  Text CurrentLine;
  int Pass = 1;
  std::int64_t LineNumber = 0;
  bool ErrorSeen = false;
  DiagnosticSink* Out = nullptr;
};

// A scan state over `line` in pass 1 (nothing is edited), its diagnostics
// going to `out`.
inline ScanState ScanOf(std::string_view line, DiagnosticSink& out) {
  ScanState s;
  s.CurrentLine = Text(line);
  s.Out = &out;
  return s;
}

}  // namespace helpc
