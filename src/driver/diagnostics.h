// The two kinds of diagnostic, and the unchecked failure.
#pragma once

#include <string>
#include <string_view>

#include "driver/text.h"

namespace helpc {

struct Compiler;

// Thrown by Fatal after its line is printed; the driver catches it and ends
// the run.
struct FatalError {};

// A failed file operation or output write with no message of the
// compiler's own; the driver reports `what` on standard error.
struct UncheckedFailure {
  std::string what;
};

// Prints "LORECAST Fatal error - " and the message, then ends the run.
[[noreturn]] void Fatal(Compiler& c, const Text& message);
[[noreturn]] void Fatal(Compiler& c, std::string_view message);

// Prints the three lines of a located error (line number and message, the
// current line, the caret line) and sets ErrorSeen. Column 0 means no caret.
void ReportError(Compiler& c, const Text& message, int column);
void ReportError(Compiler& c, std::string_view message, int column);

// Ends the run as an unchecked failure: `what` failed, for the system's
// reason in errno.
[[noreturn]] void FailUnchecked(std::string what);

}  // namespace helpc
