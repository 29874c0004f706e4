// The reader of help files: from the bytes of a file, the trailer, the area
// table, the section table and the section bodies, every count and offset
// checked against the bytes that are there before it is used. Whatever does
// not hold is reported as a fault at its byte offset; the reader takes in
// what it can still read soundly, so that a damaged file can be listed too.
//
// The reader copies nothing of the bodies: strings are walked in place.
// What it keeps is proportional to the tables that the file really holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/records.h"
#include "structure/classify.h"

namespace helpc {

struct HelpFault {
  std::uint64_t offset;  // byte offset in the file that the fault concerns
  std::string what;
};

struct HelpAreaView {
  AreaEntry entry;
  std::uint64_t entry_offset = 0;
};

struct HelpSectionView {
  SectionEntry entry;
  std::uint64_t entry_offset = 0;
  // The body lies within the region of the bodies and its strings were
  // walked without running past BodySize; only then may ForEachString be
  // used on it. string_count counts its strings.
  bool body_read = false;
  std::uint32_t string_count = 0;
};

struct HelpFileView {
  std::span<const unsigned char> bytes;

  // The last 10 bytes, decoded; present when the file has at least 10 bytes.
  bool has_trailer = false;
  HelpTrailer trailer;
  std::uint64_t trailer_offset = 0;

  // The tables, read when the trailer's counts are in range and the file
  // holds them in front of the trailer. They are taken from the end of the
  // file, where they stand whatever AreaTablePosition claims.
  bool tables_read = false;
  std::uint64_t area_table_offset = 0;
  std::uint64_t section_table_offset = 0;
  std::vector<HelpAreaView> areas;        // areas 1 to AreaCount
  std::vector<HelpSectionView> sections;  // sections 0 to LastSection

  std::vector<HelpFault> faults;  // in the order they were found
  std::uint64_t faults_not_listed = 0;
};

// At most this many faults are kept; the rest are only counted, so that the
// memory for faults stays small whatever the file holds.
inline constexpr std::size_t kMaxListedFaults = 1000;

HelpFileView ReadHelpFile(std::span<const unsigned char> bytes);

// Records a fault, or only counts it once kMaxListedFaults are kept.
void AddHelpFault(HelpFileView& view, std::uint64_t offset, std::string what);

// True when `text` is a heading line: blanks, then \section.
bool IsHeadingLine(std::string_view text);

// How the compiler's line classifier takes a stored string: a directive
// line, a comment line or a body line.
using StoredLineKind = LineKind;
StoredLineKind ClassifyStoredLine(std::string_view text);

// Walks the strings of a body that was read: visit(offset, text) with the
// file offset of each string's length byte and its characters.
template <class Visit>
void ForEachString(const HelpFileView& view, const HelpSectionView& section, Visit&& visit) {
  if (!section.body_read) return;
  const std::uint64_t end = std::uint64_t{section.entry.BodyOffset} + section.entry.BodySize;
  std::uint64_t at = section.entry.BodyOffset;
  while (at < end) {
    const std::size_t n = view.bytes[at];
    const auto* chars = reinterpret_cast<const char*>(view.bytes.data() + at + 1);
    visit(at, std::string_view(chars, n));
    at += 1 + n;
  }
}

}  // namespace helpc
