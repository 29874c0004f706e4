/*
 * Fills the table of areas, each a range of sections: DoArea ends the current area at the current
 * section and opens the next, and CloseLastArea ends the final one, which no further call to
 * DoArea would close.
 */
#include "compile/area.h"

#include "compile/state.h"
#include "ground/diagnostics.h"
#include "scan/arguments.h"

namespace helpc {

void ResetTables(Compiler& c) {
  c.LastSection = -1;
  c.CurrentArea = 0;
  for (int k = 1; k <= kMaxAreas; ++k) c.AreaTable[k] = AreaEntry{-1, 0};
}

void DoArea(Compiler& c, int p) {
  if (c.Scan.Pass == 2) return;
  // Comes before the number is checked: after a faulty number the old area stays current, and a
  // later close overwrites this end.
  if (c.CurrentArea != 0) c.AreaTable[c.CurrentArea].Last = static_cast<std::int16_t>(c.CurrentSection);
  ScanState& s = c.Scan;
  const Text& line = s.CurrentLine;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  if (p > line.Length()) {
    ReportError(s, DiagnosticId::kMissingAreaNumber, p);
    return;
  }
  if (line.At(p) < '0' || line.At(p) > '9') {
    ReportError(s, DiagnosticId::kAreaNotNumber, p);
    return;
  }
  const int n = ScanNumber(s, p);
  // Areas must come in order without gaps: after area 2 only 3 is taken, while 2 or 4 is an error.
  if (n != c.CurrentArea + 1 || n > kMaxAreas) {
    ReportError(s, DiagnosticId::kInvalidAreaNumber, p);
    return;
  }
  c.CurrentArea = n;
  c.AreaCount = n;
  c.AreaTable[n].First = -1;
}

void CloseLastArea(Compiler& c) {
  // An area whose First is still -1 keeps its Last untouched.
  if (c.CurrentArea != 0 && c.AreaTable[c.CurrentArea].First != -1) {
    c.AreaTable[c.CurrentArea].Last = static_cast<std::int16_t>(c.CurrentSection);
  }
}

}  // namespace helpc
