// The records of the help file's tables and the fixed facts of its layout.
// A help file is: section bodies (strings of a length byte and that many
// characters) back to back from byte 0, then AreaCount area entries, then
// LastSection + 1 section entries, then the 10-byte trailer. All integers
// are little-endian; records are read and written field by field, so the
// layout never depends on the compiler's struct layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace helpc {

inline constexpr int kMaxAreas = 8;
inline constexpr int kMaxSections = 4000;
inline constexpr int kMaxNameLength = 80;
inline constexpr std::uint32_t kMaxBodySize = 64000;
// The reserved link target DUMMY: a link to it leads nowhere and carries
// this number.
inline constexpr std::string_view kDummyName = "DUMMY";
inline constexpr int kDummySection = 32767;

// A link of a body line as pass 2 resolved it: where its number stands in
// the stored line (right after the bracket) and the section its target
// names (-1: none, the number written is one past the last section;
// kDummySection for DUMMY).
struct ResolvedLink {
  int At = 0;
  int Section = -1;
};

struct SectionEntry {
  std::uint32_t BodyOffset = 0;
  std::uint16_t BodySize = 0;
  std::int16_t Identifier = -1;
};

struct AreaEntry {
  std::int16_t First = -1;
  std::int16_t Last = 0;
};

struct HelpTrailer {
  std::uint32_t AreaTablePosition = 0;
  std::int16_t LastSection = -1;
  std::uint16_t AreaCount = 0;
  std::uint16_t MaxSectionLines = 0;
};

inline constexpr std::size_t kSectionEntrySize = 8;
inline constexpr std::size_t kAreaEntrySize = 4;
inline constexpr std::size_t kTrailerSize = 10;

// Little-endian integers, by shifts.
inline void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(unsigned char* p, std::uint32_t v) {
  Put16(p, static_cast<std::uint16_t>(v));
  Put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}
inline std::uint16_t Get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Get32(const unsigned char* p) {
  return Get16(p) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}

inline void EncodeSectionEntry(unsigned char* p, const SectionEntry& e) {
  Put32(p, e.BodyOffset);
  Put16(p + 4, e.BodySize);
  Put16(p + 6, static_cast<std::uint16_t>(e.Identifier));
}
inline SectionEntry DecodeSectionEntry(const unsigned char* p) {
  return {Get32(p), Get16(p + 4), static_cast<std::int16_t>(Get16(p + 6))};
}

inline void EncodeAreaEntry(unsigned char* p, const AreaEntry& e) {
  Put16(p, static_cast<std::uint16_t>(e.First));
  Put16(p + 2, static_cast<std::uint16_t>(e.Last));
}
inline AreaEntry DecodeAreaEntry(const unsigned char* p) {
  return {static_cast<std::int16_t>(Get16(p)), static_cast<std::int16_t>(Get16(p + 2))};
}

inline void EncodeTrailer(unsigned char* p, const HelpTrailer& t) {
  Put32(p, t.AreaTablePosition);
  Put16(p + 4, static_cast<std::uint16_t>(t.LastSection));
  Put16(p + 6, t.AreaCount);
  Put16(p + 8, t.MaxSectionLines);
}
inline HelpTrailer DecodeTrailer(const unsigned char* p) {
  return {Get32(p), static_cast<std::int16_t>(Get16(p + 4)), Get16(p + 6), Get16(p + 8)};
}

}  // namespace helpc
