// The two kinds of diagnostic, and the unchecked failure.
#pragma once

#include <string>
#include <string_view>

#include "ground/scan_state.h"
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

// Prints "LORECAST Fatal error - " and the message, then ends the run.
[[noreturn]] void Fatal(ScanState& s, const Text& message);
[[noreturn]] void Fatal(ScanState& s, std::string_view message);

// Prints the three lines of a located error (line number and message, the
// current line, the caret line) and sets ErrorSeen. Column 0 means no caret.
void ReportError(ScanState& s, const Text& message, int column);
void ReportError(ScanState& s, std::string_view message, int column);

// Ends the run as an unchecked failure: `what` failed, for the system's
// reason in errno.
[[noreturn]] void FailUnchecked(std::string what);

// "WHAT: REASON", the report of an unchecked failure, with the reason that
// errno value `error` gives; WHAT alone when it is 0.
std::string WithReason(std::string what, int error);

}  // namespace helpc
