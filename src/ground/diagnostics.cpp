#include "ground/diagnostics.h"

#include <cerrno>
#include <cstring>

namespace helpc {

void Fatal(ScanState& s, const Text& message) {
  std::string line = "LORECAST Fatal error - ";
  line.append(message.View());
  line.append("\r\n");
  s.Out->Write(line);
  throw FatalError{};
}

void Fatal(ScanState& s, std::string_view message) { Fatal(s, Text(message)); }

void ReportError(ScanState& s, const Text& message, int column) {
  s.ErrorSeen = true;
  std::string lines = "LORECAST Error at line ";
  lines.append(std::to_string(s.LineNumber));
  lines.append(":  ");
  lines.append(message.View());
  lines.append("\r\n");
  lines.append(s.CurrentLine.View());
  lines.append("\r\n");
  if (column >= 2) lines.append(static_cast<std::size_t>(column - 1), ' ');
  if (column >= 1) lines.push_back('^');
  lines.append(" \r\n");
  s.Out->Write(lines);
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
