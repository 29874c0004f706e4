#include "compile/writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compile/state.h"
#include "ground/diagnostics.h"

namespace helpc {

namespace {

void Store(Compiler& c, const Text& line) {
  unsigned char* at = c.SectionBuffer.get() + c.SectionBufferUsed;
  at[0] = static_cast<unsigned char>(line.Length());
  std::memcpy(at + 1, line.Chars, static_cast<std::size_t>(line.Length()));
  c.SectionBufferUsed += static_cast<std::uint32_t>(line.Length()) + 1;
}

}  // namespace

void StartBodies(Compiler& c) {
  if (!c.SectionBuffer) c.SectionBuffer = std::make_unique<unsigned char[]>(kMaxBodySize);
  c.SectionBufferUsed = 0;
}

void StartSectionBody(Compiler& c, int section, const Text& heading) {
  c.CurrentSection = section;
  c.SectionBufferUsed = 0;
  c.SectionLineCount = 1;
  Store(c, heading);
}

bool AppendBodyLine(Compiler& c, const Text& line) {
  if (c.SectionBufferUsed + static_cast<std::uint32_t>(line.Length()) + 1 > kMaxBodySize) return false;
  Store(c, line);
  ++c.SectionLineCount;
  return true;
}

void FlushSection(Compiler& c) {
  if (static_cast<std::int32_t>(c.SectionLineCount) > c.MaxSectionLines) {
    c.MaxSectionLines = static_cast<std::int32_t>(c.SectionLineCount);
  }
  SectionEntry& entry = c.SectionTable[c.CurrentSection];
  entry.BodyOffset = static_cast<std::uint32_t>(c.Help.Position);
  entry.BodySize = static_cast<std::uint16_t>(c.SectionBufferUsed);
  if (!WriteHelpFile(c.Help, c.SectionBuffer.get(), c.SectionBufferUsed)) {
    FailUnchecked("cannot write " + c.Help.Name);
  }
  c.SectionBufferUsed = 0;
}

void WriteTables(Compiler& c) {
  const std::uint64_t bodies = c.Help.Position;
  HelpTrailer trailer;
  trailer.AreaTablePosition = static_cast<std::uint32_t>(bodies);
  trailer.LastSection = static_cast<std::int16_t>(c.LastSection);
  trailer.AreaCount = static_cast<std::uint16_t>(c.AreaCount);
  trailer.MaxSectionLines = static_cast<std::uint16_t>(c.MaxSectionLines);
  const std::size_t sections = static_cast<std::size_t>(c.LastSection + 1);
  std::vector<unsigned char> bytes(std::max(sections * kSectionEntrySize, kMaxAreas * kAreaEntrySize));
  for (int k = 1; k <= c.AreaCount; ++k) EncodeAreaEntry(bytes.data() + (k - 1) * kAreaEntrySize, c.AreaTable[k]);
  if (!WriteHelpFile(c.Help, bytes.data(), kAreaEntrySize * static_cast<std::size_t>(c.AreaCount))) {
    Fatal(c.Scan, "Error writing output file");
  }
  for (std::size_t s = 0; s < sections; ++s) EncodeSectionEntry(bytes.data() + s * kSectionEntrySize, c.SectionTable[s]);
  if (!WriteHelpFile(c.Help, bytes.data(), sections * kSectionEntrySize)) Fatal(c.Scan, "Error writing output file");
  // The trailer goes last: until it is written, no reader takes the file
  // for a complete one.
  unsigned char encoded[kTrailerSize];
  EncodeTrailer(encoded, trailer);
  if (!WriteHelpFile(c.Help, encoded, kTrailerSize)) Fatal(c.Scan, "Error writing output file");
  if (!CloseHelpFile(c.Help, bodies)) FailUnchecked("cannot close " + c.Help.Name);
}

}  // namespace helpc
