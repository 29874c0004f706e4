/*
 * Turns errors into Diagnostic values and hands them to the sink held by the scan state. A fatal
 * error is delivered first and then thrown as FatalError, while a located one sets ErrorSeen and
 * returns, so the scan can go on. Formatting is kept apart from raising, and FailUnchecked throws
 * without touching a sink.
 */
#include "ground/diagnostics.h"

#include <cerrno>
#include <cstring>

namespace helpc {

void Fatal(ScanState& s, const Text& message) {
  Diagnostic d;
  d.Kind = DiagnosticKind::kFatal;
  d.Message = message;
  s.Out->Take(d);
  throw FatalError{};
}

void Fatal(ScanState& s, std::string_view message) { Fatal(s, Text(message)); }

void ReportError(ScanState& s, const Text& message, int column) {
  s.ErrorSeen = true;
  Diagnostic d;
  d.Kind = DiagnosticKind::kLocated;
  d.Line = s.LineNumber;
  d.Column = column;
  d.Message = message;
  d.Shown = s.CurrentLine;
  s.Out->Take(d);
}

std::string PrintDiagnostic(const Diagnostic& d) {
  if (d.Kind == DiagnosticKind::kFatal) {
    std::string line = "LORECAST Fatal error - ";
    line.append(d.Message.View());
    line.append("\r\n");
    return line;
  }
  std::string lines = "LORECAST Error at line ";
  lines.append(std::to_string(d.Line));
  lines.append(":  ");
  lines.append(d.Message.View());
  lines.append("\r\n");
  lines.append(d.Shown.View());
  lines.append("\r\n");
  // Column 5 gives four blanks and then the caret, under the fifth character; column 1 gives the
  // caret with no blanks before it.
  if (d.Column >= 2) lines.append(static_cast<std::size_t>(d.Column - 1), ' ');
  if (d.Column >= 1) lines.push_back('^');
  lines.append(" \r\n");
  return lines;
}

void ReportError(ScanState& s, std::string_view message, int column) { ReportError(s, Text(message), column); }

std::string WithReason(std::string what, int error) {
  if (error != 0) {
    what.append(": ");
    what.append(std::strerror(error));
  }
  return what;
}

void FailUnchecked(std::string what) { throw UncheckedFailure{WithReason(std::move(what), errno)}; }

}  // namespace helpc
