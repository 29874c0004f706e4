/*
 * Builds the help file front to back. FlushSection appends the buffered section body, and
 * WriteTables ends the file with the tables and trailer. Both take offsets from c.Help.position
 * just before the write they describe, so the bodies must be flushed before the tables.
 */
#include "output/writer.h"

#include <algorithm>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/state.h"

namespace helpc {

void FlushSection(Compiler& c) {
  // A running maximum over the flushed sections, which WriteTables copies into the trailer.
  if (static_cast<std::int32_t>(c.SectionLineCount) > c.MaxSectionLines) {
    c.MaxSectionLines = static_cast<std::int32_t>(c.SectionLineCount);
  }
  SectionEntry& entry = c.SectionTable[c.CurrentSection];
  entry.BodyOffset = static_cast<std::uint32_t>(c.Help.position);
  entry.BodySize = static_cast<std::uint16_t>(c.SectionBufferUsed);
  if (!WriteHelpFile(c.Help, c.SectionBuffer.get(), c.SectionBufferUsed)) {
    FailUnchecked("cannot write " + c.Help.name);
  }
  c.SectionBufferUsed = 0;
}

void WriteTables(Compiler& c) {
  HelpTrailer& t = c.Trailer;
  t.AreaTablePosition = static_cast<std::uint32_t>(c.Help.position);
  t.LastSection = static_cast<std::int16_t>(c.LastSection);
  t.AreaCount = static_cast<std::uint16_t>(c.AreaCount);
  t.MaxSectionLines = static_cast<std::uint16_t>(c.MaxSectionLines);

  // LastSection is an index counted from 0, so a value of 1 means two entries.
  const std::size_t sections = static_cast<std::size_t>(c.LastSection + 1);
  // One buffer serves both tables in turn, so it has room for the larger.
  std::vector<unsigned char> bytes(std::max(sections * kSectionEntrySize, kMaxAreas * kAreaEntrySize));
  // Areas count from 1 but table slots from 0: area 1 is encoded at byte 0.
  for (int k = 1; k <= c.AreaCount; ++k) EncodeAreaEntry(bytes.data() + (k - 1) * kAreaEntrySize, c.AreaTable[k]);
  if (!WriteHelpFile(c.Help, bytes.data(), kAreaEntrySize * static_cast<std::size_t>(c.AreaCount))) {
    Fatal(c, "Error writing output file");
  }
  for (std::size_t s = 0; s < sections; ++s) EncodeSectionEntry(bytes.data() + s * kSectionEntrySize, c.SectionTable[s]);
  if (!WriteHelpFile(c.Help, bytes.data(), sections * kSectionEntrySize)) Fatal(c, "Error writing output file");
  unsigned char trailer[kTrailerSize];
  EncodeTrailer(trailer, t);
  if (!WriteHelpFile(c.Help, trailer, kTrailerSize)) Fatal(c, "Error writing output file");
  if (!CloseHelpFile(c.Help)) FailUnchecked("cannot close " + c.Help.name);
}

}  // namespace helpc
