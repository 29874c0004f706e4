// The two kinds of diagnostic, and the unchecked failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  DiagnosticId Id = DiagnosticId::kCannotWrite;
};

// Hands the fatal error `id` (its "{}" filled with `arg`) to the scan
// state's sink, then ends the run.
[[noreturn]] void Fatal(ScanState& s, DiagnosticId id, std::string_view arg = {});

// Hands the located error `id` (the line number, the message with `arg` in
// its "{}", the current line as it stands, the caret column) to the scan
// state's sink and sets ErrorSeen. Column 0 means no caret.
void ReportError(ScanState& s, DiagnosticId id, int column, std::string_view arg = {});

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

// Keeps the diagnostics taken, in order: their values (the first Most of
// them), their text as helpc prints it (Written), or both.
class DiagnosticList final : public DiagnosticSink {
 public:
  enum Keep { kValues, kFirst, kText, kBoth };
  explicit DiagnosticList(Keep keep = kValues)
      : Most(keep == kText ? 0 : keep == kFirst ? 1 : static_cast<std::size_t>(-1)),
        KeepText(keep == kText || keep == kBoth) {}
  void Take(const Diagnostic& d) override {
    if (KeepText) Written.append(PrintDiagnostic(d));
    if (All.size() < Most) All.push_back(d);
  }
  std::vector<Diagnostic> All;
  std::string Written;
  std::size_t Most;
  bool KeepText;
};

// Ends the run as the unchecked failure `id` (its "{}" filled with `arg`),
// for the system's reason in errno.
[[noreturn]] void FailUnchecked(DiagnosticId id, std::string_view arg);
// The unchecked failure `id` with no reason of the system's.
UncheckedFailure Unchecked(DiagnosticId id, std::string_view arg);

// "WHAT: REASON", the report of an unchecked failure, with the reason that
// errno value `error` gives; WHAT alone when it is 0.
std::string WithReason(std::string what, int error);

}  // namespace helpc
