// The two kinds of diagnostic, and the unchecked failure.
#pragma once

#include <string>
#include <string_view>

#include "ground/diagnostic.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "ground/text.h"

namespace helpc {

// Thrown by Fatal after its line is printed; the driver catches it and ends
// the run.
struct FatalError {};

// A failed file operation or output write with no message of the
// compiler's own; the driver reports `What` on standard error.
struct UncheckedFailure {
  std::string What;
};

// Hands a fatal error with the message to the scan state's sink, then ends
// the run.
[[noreturn]] void Fatal(ScanState& s, const Text& message);
[[noreturn]] void Fatal(ScanState& s, std::string_view message);

// Hands a located error (the line number, the message, the current line as
// it stands, the caret column) to the scan state's sink and sets ErrorSeen.
// Column 0 means no caret.
void ReportError(ScanState& s, const Text& message, int column);
void ReportError(ScanState& s, std::string_view message, int column);

// The text helpc prints for a diagnostic: "LORECAST Fatal error - " and the
// message; or for a located error three lines, the line number and the
// message, the line as shown, the caret line. Every line ends in CR LF.
std::string PrintDiagnostic(const Diagnostic& d);

// Writes each diagnostic as helpc prints it, in one write.
class PrintingSink final : public DiagnosticSink {
 public:
  explicit PrintingSink(OutputSink& out) : Out(out) {}
  void Take(const Diagnostic& d) override { Out.Write(PrintDiagnostic(d)); }

 private:
  OutputSink& Out;
};

// Keeps the text of every diagnostic as helpc prints it.
class PrintedText final : public DiagnosticSink {
 public:
  void Take(const Diagnostic& d) override { Written.append(PrintDiagnostic(d)); }
  std::string Written;
};

// Ends the run as an unchecked failure: `what` failed, for the system's
// reason in errno.
[[noreturn]] void FailUnchecked(std::string what);

// "WHAT: REASON", the report of an unchecked failure, with the reason that
// errno value `error` gives; WHAT alone when it is 0.
std::string WithReason(std::string what, int error);

}  // namespace helpc
