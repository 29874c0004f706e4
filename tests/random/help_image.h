// An independent decoding of a help file's layout, for the random-source
// property tests and the compile fuzzer: the bodies walked as length-prefixed
// strings, the area table, the section table and the trailer. It knows only
// the byte layout, not the compiler's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ground/records.h"

namespace helpc::testing {

struct ImageSection {
  SectionEntry Entry;
  std::vector<std::string> Strings;  // the heading line first
};

struct HelpImage {
  HelpTrailer Trailer;
  std::vector<AreaEntry> Areas;  // areas 1 to AreaCount
  std::vector<ImageSection> Sections;
};

// Blanks, then "\section": the first string of every body.
inline bool IsHeadingLine(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i).starts_with("\\section");
}

// Splits bytes into length-prefixed strings; false when the last one runs
// past the end.
inline bool SplitStrings(std::span<const unsigned char> bytes, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = bytes[i];
    if (bytes.size() - i - 1 < n) return false;
    out.emplace_back(reinterpret_cast<const char*>(bytes.data() + i + 1), n);
    i += n + 1;
  }
  return true;
}

// Decodes a complete help file. Returns what is wrong with its layout, or
// an empty text when every table, offset and body is consistent.
inline std::string DecodeHelpImage(std::span<const unsigned char> bytes, HelpImage& image) {
  image = {};
  if (bytes.size() < kTrailerSize) return "shorter than a trailer";
  const std::uint64_t size = bytes.size();
  const HelpTrailer t = DecodeTrailer(bytes.data() + size - kTrailerSize);
  image.Trailer = t;
  if (t.LastSection < 0 || t.LastSection >= kMaxSections) return "LastSection out of range";
  if (t.AreaCount < 1 || t.AreaCount > kMaxAreas) return "AreaCount out of range";
  if (t.MaxSectionLines < 1) return "MaxSectionLines below 1";
  const std::uint64_t sections = static_cast<std::uint64_t>(t.LastSection) + 1;
  if (size != t.AreaTablePosition + kAreaEntrySize * t.AreaCount + kSectionEntrySize * sections + kTrailerSize) {
    return "size formula broken";
  }
  const unsigned char* areas = bytes.data() + t.AreaTablePosition;
  for (std::size_t a = 0; a < t.AreaCount; ++a) image.Areas.push_back(DecodeAreaEntry(areas + kAreaEntrySize * a));
  const unsigned char* table = areas + kAreaEntrySize * t.AreaCount;
  std::uint64_t offset = 0;
  std::size_t most_strings = 0;
  for (std::size_t k = 0; k < sections; ++k) {
    ImageSection s;
    s.Entry = DecodeSectionEntry(table + kSectionEntrySize * k);
    if (s.Entry.BodyOffset != offset) return "section " + std::to_string(k) + ": offset not chained";
    if (s.Entry.BodySize < 1 || s.Entry.BodySize > kMaxBodySize) return "section " + std::to_string(k) + ": BodySize";
    if (offset + s.Entry.BodySize > t.AreaTablePosition) return "section " + std::to_string(k) + ": body past the bodies";
    if (!SplitStrings(bytes.subspan(offset, s.Entry.BodySize), s.Strings)) {
      return "section " + std::to_string(k) + ": strings overrun the body";
    }
    if (!IsHeadingLine(s.Strings.front())) return "section " + std::to_string(k) + ": no heading line";
    if (s.Strings.size() > most_strings) most_strings = s.Strings.size();
    offset += s.Entry.BodySize;
    image.Sections.push_back(std::move(s));
  }
  if (offset != t.AreaTablePosition) return "bodies do not end at the area table";
  int last_used = -1;
  for (std::size_t a = 0; a < image.Areas.size(); ++a) {
    const AreaEntry& e = image.Areas[a];
    if (e.First == -1) continue;
    if (e.First <= last_used || e.First > e.Last || e.Last > t.LastSection) {
      return "area " + std::to_string(a + 1) + ": sections out of order or range";
    }
    last_used = e.Last;
  }
  if (most_strings != t.MaxSectionLines) return "MaxSectionLines is not the largest string count";
  return {};
}

// The file a run with a located error only in pass 2 leaves: the section
// bodies, nothing else. Returns what is wrong, or an empty text.
inline std::string CheckBodiesOnly(std::span<const unsigned char> bytes, std::size_t sections,
                                   std::vector<std::string>* headings = nullptr) {
  std::vector<std::string> strings;
  if (!SplitStrings(bytes, strings)) return "strings overrun the file";
  if (strings.empty() || !IsHeadingLine(strings.front())) return "no heading line first";
  std::size_t count = 0;
  for (const auto& s : strings) {
    if (!IsHeadingLine(s)) continue;
    ++count;
    if (headings != nullptr) headings->push_back(s);
  }
  if (count != sections) return "holds " + std::to_string(count) + " headings for " + std::to_string(sections) + " sections";
  return {};
}

}  // namespace helpc::testing
