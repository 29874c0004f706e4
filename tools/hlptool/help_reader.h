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

#include "ground/records.h"

namespace helpc {

// A number as decimal text, for messages and listings.
template <class Int>
std::string Num(Int v) {
  return std::to_string(v);
}

// Bytes 32 to 126 as themselves, all others as \xNN (hexadecimal, capital
// letters): how the listings show the strings of a file.
std::string Readable(std::string_view s);

// "section N: ", the start of a fault about section N.
inline std::string SectionLabel(std::size_t n) { return "section " + Num(n) + ": "; }

struct HelpFault {
  std::uint64_t Offset;  // byte offset in the file that the fault concerns
  std::string What;
};

struct HelpAreaView {
  AreaEntry Entry;
  std::uint64_t EntryOffset = 0;
};

struct HelpSectionView {
  SectionEntry Entry;
  std::uint64_t EntryOffset = 0;
  // The body lies within the region of the bodies and its strings were
  // walked without running past BodySize; only then may ForEachString be
  // used on it. StringCount counts its strings.
  bool BodyRead = false;
  std::uint32_t StringCount = 0;
};

struct HelpFileView {
  std::span<const unsigned char> Bytes;

  // The last 10 bytes, decoded; present when the file has at least 10 bytes.
  bool HasTrailer = false;
  HelpTrailer Trailer;
  std::uint64_t TrailerOffset = 0;

  // The tables, read when the trailer's counts are in range and the file
  // holds them in front of the trailer. They are taken from the end of the
  // file, where they stand whatever AreaTablePosition claims.
  bool TablesRead = false;
  std::uint64_t AreaTableOffset = 0;
  std::uint64_t SectionTableOffset = 0;
  std::vector<HelpAreaView> Areas;        // areas 1 to AreaCount
  std::vector<HelpSectionView> Sections;  // sections 0 to LastSection

  std::vector<HelpFault> Faults;  // in the order they were found
  std::uint64_t FaultsNotListed = 0;

  // When the file holds no sound trailer (one whose counts are in range and
  // whose tables end the file) but reads from offset 0 to its end as
  // section bodies (each a heading line and the strings after it, at most
  // 64000 bytes), as a compile that failed in its second pass leaves it:
  // the number of those bodies. 0 otherwise.
  std::uint64_t BodiesOnly = 0;
};

// At most this many faults are kept; the rest are only counted, so that the
// memory for faults stays small whatever the file holds.
inline constexpr std::size_t kMaxListedFaults = 1000;

HelpFileView ReadHelpFile(std::span<const unsigned char> bytes);

// Records a fault, or only counts it once kMaxListedFaults are kept.
void AddHelpFault(HelpFileView& view, std::uint64_t offset, std::string what);

// Walks the strings of a body that was read: visit(offset, text) with the
// file offset of each string's length byte and its characters.
template <class Visit>
void ForEachString(const HelpFileView& view, const HelpSectionView& section, Visit&& visit) {
  if (!section.BodyRead) return;
  const std::uint64_t end = std::uint64_t{section.Entry.BodyOffset} + section.Entry.BodySize;
  std::uint64_t at = section.Entry.BodyOffset;
  while (at < end) {
    const std::size_t n = view.Bytes[at];
    const auto* chars = reinterpret_cast<const char*>(view.Bytes.data() + at + 1);
    visit(at, std::string_view(chars, n));
    at += 1 + n;
  }
}

}  // namespace helpc
