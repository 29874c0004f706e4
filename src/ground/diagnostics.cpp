/*
 * Builds messages from the row table and hands each diagnostic, as a value, to the scan state's
 * sink; the printed form is made separately from that value. ReportError returns and the scan goes
 * on, while Fatal throws once the sink has the diagnostic. Failures of the system reach no sink
 * here: they travel as an UncheckedFailure with their text complete.
 */
#include "ground/diagnostics.h"

#include <cerrno>
#include <cstring>

namespace helpc {

namespace {

// The id enumeration expands the same list in the same order, so an id's value is its index here.
constexpr DiagnosticRow kRows[] = {
#define HELPC_DIAGNOSTIC(id, cls, code, text) {DiagnosticClass::cls, code, text},
#include "ground/diagnostics.def"
#undef HELPC_DIAGNOSTIC
};

}  // namespace

const DiagnosticRow& RowOf(DiagnosticId id) { return kRows[static_cast<std::size_t>(id)]; }

std::string MessageOf(DiagnosticId id, std::initializer_list<std::string_view> args) {
  const std::string_view text = RowOf(id).Text;
  std::string message;
  const std::string_view* arg = args.begin();
  std::size_t from = 0;
  // Only the row's text is searched, so a "{}" inside an argument is copied as it stands.
  for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", from)) {
    message.append(text.substr(from, at - from));
    if (arg != args.end()) message.append(*arg++);
    from = at + 2;
  }
  message.append(text.substr(from));
  return message;
}

namespace {

// MessageOf with one argument, straight into a Text (cut at 255, as every
// message is): no string is built for a diagnostic of the compiler.
Text MessageText(DiagnosticId id, std::string_view arg) {
  const std::string_view text = RowOf(id).Text;
  Text message;
  const std::size_t at = text.find("{}");
  if (at == std::string_view::npos) {
    message.Append(text);
  } else {
    message.Append(text.substr(0, at));
    message.Append(arg);
    message.Append(text.substr(at + 2));
  }
  return message;
}

}  // namespace

void Fatal(ScanState& s, DiagnosticId id, std::string_view arg) {
  Diagnostic d;
  d.Kind = DiagnosticKind::kFatal;
  d.Id = id;
  d.Message = MessageText(id, arg);
  s.Out->Take(d);
  throw FatalError{};
}

void ReportError(ScanState& s, DiagnosticId id, int column, std::string_view arg) {
  s.ErrorSeen = true;
  Diagnostic d;
  d.Kind = DiagnosticKind::kLocated;
  d.Id = id;
  d.Line = s.LineNumber;
  d.Column = column;
  d.Message = MessageText(id, arg);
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
  // Column 5 gives four blanks and the caret; column 0 gives neither, and the line is one blank.
  if (d.Column >= 2) lines.append(static_cast<std::size_t>(d.Column - 1), ' ');
  if (d.Column >= 1) lines.push_back('^');
  lines.append(" \r\n");
  return lines;
}

std::string WithReason(std::string what, int error) {
  if (error != 0) {
    what.append(": ");
    what.append(std::strerror(error));
  }
  return what;
}

void FailUnchecked(DiagnosticId id, std::string_view arg) {
  // Saved first, since building the message may allocate and change errno.
  const int error = errno;
  throw UncheckedFailure{WithReason(MessageOf(id, {arg}), error), id};
}

UncheckedFailure Unchecked(DiagnosticId id, std::string_view arg) { return {MessageOf(id, {arg}), id}; }

}  // namespace helpc
