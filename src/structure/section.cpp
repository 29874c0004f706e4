/*
 * Handles a section heading, differently in each pass. Pass 1 checks the name for duplicates and
 * records it in the tables with its identifier and area; pass 2 looks it up again and starts
 * SectionBuffer with the heading line.
 */
#include "structure/section.h"

#include <cstring>

#include "driver/diagnostics.h"
#include "driver/state.h"
#include "escapes/name.h"
#include "output/writer.h"
#include "structure/registry.h"

namespace helpc {

namespace {

void RegisterSection(Compiler& c, const Text& name) {
  if (c.LastSection + 1 >= kMaxSections) {
    ReportError(c, "Too many sections", 0);
    return;
  }
  const int n = ++c.LastSection;
  c.CurrentSection = n;
  StoreSectionName(c.Names, n, name);
  c.SectionTable[n] = SectionEntry{0, 0, static_cast<std::int16_t>(c.PendingIdentifier)};
  if (c.CurrentArea == 0) {
    ReportError(c, "Section outside any area", 0);
  } else if (c.AreaTable[c.CurrentArea].First == -1) {
    c.AreaTable[c.CurrentArea].First = static_cast<std::int16_t>(n);
  }
}

}  // namespace

void DoSection(Compiler& c, int p) {
  if (c.Pass == 2) {
    // The section before is flushed first, while CurrentSection and the buffer still belong to it;
    // -1 means there is none.
    if (c.CurrentSection != -1) FlushSection(c);
    c.SectionLineCount = 1;
  }
  const Text& line = c.CurrentLine;
  while (p <= line.Length() && line.At(p) == ' ') ++p;
  if (p > line.Length()) {
    ReportError(c, "Missing section name", p);
    return;
  }
  // Cleared before the scan, so that an identifier from an earlier heading cannot reach
  // RegisterSection.
  c.PendingIdentifier = -1;
  const Text name = ScanName(c, p, 0, true);
  if (name.Empty()) {
    ReportError(c, "No section name ", p);
    return;
  }
  if (name.Length() > kMaxNameLength) {
    ReportError(c, "Section name too long", p);
    return;
  }
  const int found = FindSection(c.Names, c.LastSection, name);
  if (c.Pass == 1) {
    if (found >= 0) {
      ReportError(c, "Duplicate section name ", 0);
    } else {
      RegisterSection(c, name);
    }
    return;
  }
  // Pass 2 follows a pass 1 without errors, so the heading is found.
  c.CurrentSection = found;
  // A length byte goes before the text: a 20-character line sets SectionBufferUsed to 21.
  c.SectionBuffer[0] = static_cast<unsigned char>(line.Length());
  std::memcpy(c.SectionBuffer.get() + 1, line.c, static_cast<std::size_t>(line.Length()));
  c.SectionBufferUsed = static_cast<std::uint32_t>(line.Length()) + 1;
}

}  // namespace helpc
