// A diagnostic as a value, and the sinks that take them. The compiler
// hands every diagnostic it raises to the sink of its scan state; the
// printing sink (ground/diagnostics.h) writes it as helpc prints it, and a
// tool that needs the diagnostics as data takes the values themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ground/text.h"

namespace helpc {

// The rows of ground/diagnostics.def, by id.
enum class DiagnosticId : std::uint8_t {
#define HELPC_DIAGNOSTIC(id, cls, code, text) id,
#include "ground/diagnostics.def"
#undef HELPC_DIAGNOSTIC
};

// Who raises a diagnostic and how it reads.
enum class DiagnosticClass : std::uint8_t {
  kLocated,    // a located error of the compiler
  kFatal,      // a fatal error of the compiler
  kUnchecked,  // a failure with no message of the compiler's, on standard error
  kWarning,    // a warning of the language server
  kNote,       // a note of the language server
};

struct DiagnosticRow {
  DiagnosticClass Class;
  std::string_view Code;  // what users see and configure
  std::string_view Text;  // each "{}" stands for one argument
};

const DiagnosticRow& RowOf(DiagnosticId id);
inline std::string_view CodeOf(DiagnosticId id) { return RowOf(id).Code; }

// The row's text with `args` in its "{}", in order; a "{}" past the
// arguments stays empty.
std::string MessageOf(DiagnosticId id, std::initializer_list<std::string_view> args = {});

enum class DiagnosticKind {
  kLocated,  // a located error: the line, the line as shown, a caret column
  kFatal,    // a fatal error: one line, and the run ends
};

struct Diagnostic {
  DiagnosticKind Kind = DiagnosticKind::kLocated;
  DiagnosticId Id{};  // its row of ground/diagnostics.def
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

}  // namespace helpc
