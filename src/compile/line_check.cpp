/*
 * Runs one line through both compiler passes and gives what it becomes, or the first diagnostic.
 * CheckSourceLine classifies the line, then each pass scans it in a fresh ScanState, by
 * ScanHeading for a section heading and ScanBodyLinks for a body line. Both passes report into one
 * FirstDiagnostic, and the loop stops once that is set.
 */
#include "compile/line_check.h"

#include "compile/body_line.h"
#include "ground/diagnostics.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "scan/body_scan.h"
#include "scan/name.h"

namespace helpc {

namespace {

// The heading's name from position `p` on, as DoSection scans it; false
// after a diagnostic.
bool ScanHeading(ScanState& s, int p, Text& name, int& identifier) {
  const Text& line = s.CurrentLine;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  // Columns count from 1: a bare \section has 8 characters, so this reports column 9.
  if (p > line.Length()) {
    ReportError(s, "Missing section name", p);
    return false;
  }
  identifier = -1;
  name = ScanName(s, p, 0, true, identifier);
  if (name.Empty()) {
    ReportError(s, "No section name ", p);
    return false;
  }
  if (name.Length() > kMaxNameLength) {
    ReportError(s, "Section name too long", p);
    return false;
  }
  return !s.ErrorSeen;
}

}  // namespace

LineCheck CheckSourceLine(std::string_view line, const SectionNames& names, int last_section) {
  LineCheck check;
  int word = 0;
  check.Kind = ClassifyLine(line, &word);
  int after = 0;
  if (check.Kind == LineKind::kDirective) {
    if (DirectiveAt(line, word, &after) != Directive::kSection) return check;
    check.Heading = true;
  } else if (check.Kind != LineKind::kBody) {
    return check;
  }
  FirstDiagnostic first;
  for (int pass = 1; pass <= 2 && !first.First; ++pass) {
    ScanState s = ScanOf(line, first);
    s.Pass = pass;
    if (check.Heading) {
      Text name;
      int identifier = -1;
      if (!ScanHeading(s, after, name, identifier)) break;
      // Pass 2 cuts the identifier out of the line, so both values are kept from pass 1.
      if (pass == 1) {
        check.Name = name;
        check.Identifier = identifier;
      }
    } else {
      ScanBodyLinks(s, 1, [&](int start, const Text& name, int& p) {
        // Targets wait for pass 2, so an escape fault found in pass 1 comes before an undefined
        // target.
        if (pass != 2) return;
        ResolveLink(s, names, last_section, start, name);
        ++p;
      });
    }
    if (pass == 2 && !first.First) check.Stored = s.CurrentLine;
  }
  check.First = first.First;
  return check;
}

}  // namespace helpc
