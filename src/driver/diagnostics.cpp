/*
 * Formats diagnostics for the compiler's output sink and ends runs by throwing. A located error
 * returns to its caller, so several can be reported in one run; the other two kinds never return.
 */
#include "driver/diagnostics.h"

#include <cerrno>
#include <cstring>

#include "driver/state.h"

namespace helpc {

void Fatal(Compiler& c, const Text& message) {
  std::string line = "LORECAST Fatal error - ";
  line.append(message.View());
  line.append("\r\n");
  c.Out->Write(line);
  throw FatalError{};
}

void Fatal(Compiler& c, std::string_view message) { Fatal(c, Text(message)); }

void ReportError(Compiler& c, const Text& message, int column) {
  c.ErrorSeen = true;
  std::string lines = "LORECAST Error at line ";
  lines.append(std::to_string(c.LineNumber));
  lines.append(":  ");
  lines.append(message.View());
  lines.append("\r\n");
  lines.append(c.CurrentLine.View());
  lines.append("\r\n");
  // Column 5 gives four spaces and then the caret; column 1 gives the caret alone.
  if (column >= 2) lines.append(static_cast<std::size_t>(column - 1), ' ');
  if (column >= 1) lines.push_back('^');
  lines.append(" \r\n");
  c.Out->Write(lines);
}

void ReportError(Compiler& c, std::string_view message, int column) {
  ReportError(c, Text(message), column);
}

void FailUnchecked(std::string what) {
  // Saved first, because the string work below may change errno. Zero means no system reason is
  // added.
  const int err = errno;
  if (err != 0) {
    what.append(": ");
    what.append(std::strerror(err));
  }
  throw UncheckedFailure{std::move(what)};
}

}  // namespace helpc
