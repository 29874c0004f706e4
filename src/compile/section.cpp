#include "compile/section.h"

#include "compile/registry.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"

namespace helpc {

namespace {

void RegisterSection(Compiler& c, const Text& name, int identifier) {
  ScanState& s = c.Scan;
  if (c.LastSection + 1 >= kMaxSections) {
    ReportError(s, DiagnosticId::kTooManySections, 0);
    return;
  }
  const int n = ++c.LastSection;
  c.CurrentSection = n;
  StoreSectionName(c.Names, n, name);
  c.SectionTable[n] = SectionEntry{0, 0, static_cast<std::int16_t>(identifier)};
  if (c.CurrentArea == 0) {
    ReportError(s, DiagnosticId::kSectionOutsideArea, 0);
  } else if (c.AreaTable[c.CurrentArea].First == -1) {
    c.AreaTable[c.CurrentArea].First = static_cast<std::int16_t>(n);
  }
}

}  // namespace

void DoSection(Compiler& c, int p) {
  ScanState& s = c.Scan;
  if (s.Pass == 2 && c.CurrentSection != -1) FlushSection(c);
  const HeadingScan heading = ScanHeading(s, p);
  if (!heading.Valid) return;
  const int found = FindSection(c.Names, c.LastSection, heading.Name);
  if (s.Pass == 1) {
    if (found >= 0) {
      ReportError(s, DiagnosticId::kDuplicateSectionName, 0);
    } else {
      RegisterSection(c, heading.Name, heading.Identifier);
    }
    return;
  }
  StartFoundSection(c, found, s.CurrentLine);
}

// From CurrentSection -1 the first heading must be found as 0; after section 4 only 5 is accepted.
void StartFoundSection(Compiler& c, int found, const Text& heading) {
  // Pass 2 follows a pass 1 without errors over the same text, so the k-th
  // heading is the section that pass 1 registered k-th; any other heading
  // means the text read is not the one pass 1 read.
  if (found != c.CurrentSection + 1) SourceChanged(c.Source);
  StartSectionBody(c, found, heading);
}

}  // namespace helpc
