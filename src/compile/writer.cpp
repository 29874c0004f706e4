/*
 * Gathers one section's body at a time in the compiler's section buffer, each line as a length
 * byte followed by its characters, and writes it to the help file as a block. StartBodies must run
 * first, since it obtains the buffer; StartSectionBody then resets the fill level and line count
 * that the appending functions advance together. FlushSection records where the body went in the
 * section table. WriteTables has to follow the last flush, because it encodes that table and the
 * largest line count the flushes have found.
 */
#include "compile/writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compile/state.h"
#include "ground/diagnostics.h"

namespace helpc {

namespace {

// Checks nothing: the caller makes sure that count + 1 bytes are free and that count fits the
// length byte (at most 255). With 10 bytes used, a line of 5 characters puts its length at offset
// 10 and its characters at 11 to 15, leaving 16 used.
void Store(Compiler& c, const unsigned char* chars, int count) {
  unsigned char* at = c.SectionBuffer.get() + c.SectionBufferUsed;
  at[0] = static_cast<unsigned char>(count);
  std::memcpy(at + 1, chars, static_cast<std::size_t>(count));
  c.SectionBufferUsed += static_cast<std::uint32_t>(count) + 1;
}

}  // namespace

void StartBodies(Compiler& c) {
  // The buffer is obtained once and kept for later calls. Its bytes start uninitialized, so only
  // those below SectionBufferUsed may be read.
  if (!c.SectionBuffer) c.SectionBuffer = std::make_unique_for_overwrite<unsigned char[]>(kMaxBodySize);
  c.SectionBufferUsed = 0;
}

void StartSectionBody(Compiler& c, int section, const Text& heading) {
  c.CurrentSection = section;
  // Whatever the buffer still holds is dropped here, so the section before must have been flushed.
  c.SectionBufferUsed = 0;
  // The heading is itself a stored line, so the count starts at 1.
  c.SectionLineCount = 1;
  Store(c, heading.Chars, heading.Length());
}

bool AppendBodyLine(Compiler& c, const Text& line) { return AppendBodyLine(c, line.Chars, line.Length()); }

bool AppendBodyLine(Compiler& c, const unsigned char* chars, int count) {
  // The length byte counts towards the limit, and a body may fill it exactly: with 63990 of 64000
  // bytes used, 9 characters still fit and 10 do not.
  if (c.SectionBufferUsed + static_cast<std::uint32_t>(count) + 1 > kMaxBodySize) return false;
  Store(c, chars, count);
  ++c.SectionLineCount;
  return true;
}

bool AppendStoredLines(Compiler& c, const unsigned char* stored, std::size_t bytes, std::uint32_t lines) {
  if (c.SectionBufferUsed + bytes > kMaxBodySize) return false;
  // An empty run may come with a null pointer, which memcpy must not be given even for zero bytes.
  if (bytes != 0) std::memcpy(c.SectionBuffer.get() + c.SectionBufferUsed, stored, bytes);
  c.SectionBufferUsed += static_cast<std::uint32_t>(bytes);
  c.SectionLineCount += lines;
  return true;
}

void AppendPlainLines(Compiler& c) {
  unsigned char* buffer = c.SectionBuffer.get();
  std::uint32_t used = c.SectionBufferUsed;
  // The callback's false means that the line does not fit; it is returned before anything of that
  // line is written. The fill level advances in a local copy and reaches the compiler state
  // together with the line count after the scan.
  const std::size_t taken = TakePlainLines(c.Source, c.Scan, [&](const unsigned char* chars, int count) {
    if (used + static_cast<std::uint32_t>(count) + 1 > kMaxBodySize) return false;
    buffer[used] = static_cast<unsigned char>(count);
    CopyLineBytes(buffer + used + 1, chars, static_cast<std::size_t>(count));
    used += static_cast<std::uint32_t>(count) + 1;
    return true;
  });
  c.SectionBufferUsed = used;
  c.SectionLineCount += static_cast<std::uint32_t>(taken);
}

unsigned char* BodyLineRoom(Compiler& c) {
  // Asks for room for the longest line, as the length is not known yet. A short line can therefore
  // be refused here and still fit through AppendBodyLine.
  if (c.SectionBufferUsed + 1 + static_cast<std::uint32_t>(Text::kMax) > kMaxBodySize) return nullptr;
  return c.SectionBuffer.get() + c.SectionBufferUsed;
}

// Makes no check of its own: it relies on a non-null BodyLineRoom with nothing appended since, as
// the length byte goes to the current fill level.
void CommitBodyLine(Compiler& c, int length) {
  c.SectionBuffer[c.SectionBufferUsed] = static_cast<unsigned char>(length);
  c.SectionBufferUsed += static_cast<std::uint32_t>(length) + 1;
  ++c.SectionLineCount;
}

void FlushSection(Compiler& c) {
  if (static_cast<std::int32_t>(c.SectionLineCount) > c.MaxSectionLines) {
    c.MaxSectionLines = static_cast<std::int32_t>(c.SectionLineCount);
  }
  SectionEntry& entry = c.SectionTable[c.CurrentSection];
  // Taken before the write, while the position is still that of the body's first byte.
  entry.BodyOffset = static_cast<std::uint32_t>(c.Help.Position);
  // The appending functions keep a body within 64000 bytes, so its size fits 16 bits.
  entry.BodySize = static_cast<std::uint16_t>(c.SectionBufferUsed);
  if (!WriteHelpFile(c.Help, c.SectionBuffer.get(), c.SectionBufferUsed)) {
    FailUnchecked(DiagnosticId::kCannotWrite, c.Help.Name);
  }
  c.SectionBufferUsed = 0;
}

void WriteTables(Compiler& c) {
  // The bodies go out first, as their own writes: a failure there is a
  // body's, not a table's.
  if (!FlushHelpFile(c.Help)) FailUnchecked(DiagnosticId::kCannotWrite, c.Help.Name);
  // The end of the bodies is where the area table begins; closing the file needs the same position
  // again.
  const std::uint64_t bodies = c.Help.Position;
  HelpTrailer trailer;
  trailer.AreaTablePosition = static_cast<std::uint32_t>(bodies);
  trailer.LastSection = static_cast<std::int16_t>(c.LastSection);
  trailer.AreaCount = static_cast<std::uint16_t>(c.AreaCount);
  trailer.MaxSectionLines = static_cast<std::uint16_t>(c.MaxSectionLines);
  // Sections are numbered from 0, so LastSection 4 means five entries.
  const std::size_t sections = static_cast<std::size_t>(c.LastSection + 1);
  // One buffer serves both tables in turn, hence the larger of the two sizes.
  std::vector<unsigned char> bytes(std::max(sections * kSectionEntrySize, kMaxAreas * kAreaEntrySize));
  // Areas are numbered from 1, but their entries in the file start at byte 0: area 1 is encoded at
  // offset 0, area 2 at kAreaEntrySize.
  for (int k = 1; k <= c.AreaCount; ++k) EncodeAreaEntry(bytes.data() + (k - 1) * kAreaEntrySize, c.AreaTable[k]);
  if (!WriteHelpFile(c.Help, bytes.data(), kAreaEntrySize * static_cast<std::size_t>(c.AreaCount))) {
    Fatal(c.Scan, DiagnosticId::kOutputError);
  }
  for (std::size_t s = 0; s < sections; ++s) EncodeSectionEntry(bytes.data() + s * kSectionEntrySize, c.SectionTable[s]);
  if (!WriteHelpFile(c.Help, bytes.data(), sections * kSectionEntrySize)) Fatal(c.Scan, DiagnosticId::kOutputError);
  // The trailer goes last: until it is written, no reader takes the file
  // for a complete one.
  unsigned char encoded[kTrailerSize];
  EncodeTrailer(encoded, trailer);
  if (!WriteHelpFile(c.Help, encoded, kTrailerSize) || !FlushHelpFile(c.Help)) {
    Fatal(c.Scan, DiagnosticId::kOutputError);
  }
  if (!CloseHelpFile(c.Help, bodies)) FailUnchecked(DiagnosticId::kCannotClose, c.Help.Name);
}

}  // namespace helpc
