/*
 * Finds the name on a \section line and checks it. HeadingWordEnd gives the position after the
 * word, from which ScanHeading can read CurrentLine; the scan returns at the first failed check
 * with Valid still false.
 */
#include "scan/heading.h"

#include "ground/diagnostics.h"
#include "ground/records.h"
#include "scan/classify.h"

namespace helpc {

namespace {

// Positions count from 1, so a line with only blanks left gives its length + 1.
int SkipBlanks(std::string_view line, int p) {
  while (p <= static_cast<int>(line.size()) && line[static_cast<std::size_t>(p - 1)] == ' ') ++p;
  return p;
}

}  // namespace

HeadingScan ScanHeading(ScanState& s, int p, NameEvents* events) {
  HeadingScan h;
  const Text& line = s.CurrentLine;
  h.NameAt = SkipBlanks(line.View(), p);
  p = h.NameAt;
  if (p > line.Length()) {
    ReportError(s, DiagnosticId::kMissingSectionName, p);
    return h;
  }
  h.Scanned = true;
  // The flag is cleared so that EscapeFault tells of this name alone, then joined with its old
  // value so that an earlier error is kept.
  const bool seen = s.ErrorSeen;
  s.ErrorSeen = false;
  h.Name = events != nullptr ? ScanName(s, p, 0, true, h.Identifier, *events) : ScanName(s, p, 0, true, h.Identifier);
  h.EscapeFault = s.ErrorSeen;
  s.ErrorSeen = s.ErrorSeen || seen;
  if (h.Name.Empty()) {
    ReportError(s, DiagnosticId::kEmptySectionName, p);
    return h;
  }
  if (h.Name.Length() > kMaxNameLength) {
    ReportError(s, DiagnosticId::kSectionNameTooLong, p);
    return h;
  }
  h.Valid = true;
  return h;
}

int HeadingWordEnd(std::string_view line) {
  int word = 0;
  if (ClassifyLine(line, &word) != LineKind::kDirective) return 0;
  int after = 0;
  return DirectiveAt(line, word, &after) == Directive::kSection ? after : 0;
}

int HeadingNameAt(std::string_view line) {
  const int after = HeadingWordEnd(line);
  return after == 0 ? 0 : SkipBlanks(line, after);
}

}  // namespace helpc
