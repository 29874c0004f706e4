/*
 * Keeps the table of areas, each a run of sections from First to Last. In pass 1 DoArea ends the
 * area before and opens the next, and CloseLastArea ends the final one.
 */
#include "structure/area.h"

#include "driver/diagnostics.h"
#include "driver/state.h"
#include "escapes/arguments.h"

namespace helpc {

void ResetTables(Compiler& c) {
  c.LastSection = -1;
  c.MaxSectionLines = -1;
  c.SectionLineCount = 1;
  c.CurrentArea = 0;
  for (int k = 1; k <= kMaxAreas; ++k) c.AreaTable[k] = AreaEntry{-1, 0};
}

void DoArea(Compiler& c, int p) {
  if (c.Pass == 2) return;
  if (c.CurrentArea != 0) c.AreaTable[c.CurrentArea].Last = static_cast<std::int16_t>(c.CurrentSection);
  const Text& line = c.CurrentLine;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  if (p > line.Length()) {
    ReportError(c, "Missing area number", p);
    return;
  }
  if (line.At(p) < '0' || line.At(p) > '9') {
    ReportError(c, "\\area must be followed by a number", p);
    return;
  }
  const int n = ScanNumber(c, p);
  // Numbers must run 1, 2, 3: with area 2 current, only 3 passes.
  if (n != c.CurrentArea + 1 || n > kMaxAreas) {
    ReportError(c, "Invalid area number", p);
    return;
  }
  c.CurrentArea = n;
  c.AreaCount = n;
  // -1 means no section yet; the first one registered in the area replaces it.
  c.AreaTable[n].First = -1;
}

void CloseLastArea(Compiler& c) {
  if (c.CurrentArea != 0 && c.AreaTable[c.CurrentArea].First != -1) {
    c.AreaTable[c.CurrentArea].Last = static_cast<std::int16_t>(c.CurrentSection);
  }
}

}  // namespace helpc
