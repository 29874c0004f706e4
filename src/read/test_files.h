// Help files made from their stored strings, for the reader's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ground/records.h"

namespace helpc::test_support {

using Bytes = std::vector<unsigned char>;

// A help file of the given sections, each its stored strings (the heading
// line first), in one area.
inline Bytes FileOf(const std::vector<std::vector<std::string>>& sections) {
  Bytes b;
  std::vector<SectionEntry> entries;
  std::uint32_t most = 1;
  for (const auto& strings : sections) {
    const auto offset = static_cast<std::uint32_t>(b.size());
    for (const std::string& s : strings) {
      b.push_back(static_cast<unsigned char>(s.size()));
      b.insert(b.end(), s.begin(), s.end());
    }
    entries.push_back({offset, static_cast<std::uint16_t>(b.size() - offset), -1});
    most = std::max(most, static_cast<std::uint32_t>(strings.size()));
  }
  const auto tables = static_cast<std::uint32_t>(b.size());
  unsigned char r[kTrailerSize];
  EncodeAreaEntry(r, {0, static_cast<std::int16_t>(sections.size() - 1)});
  b.insert(b.end(), r, r + kAreaEntrySize);
  for (const SectionEntry& e : entries) {
    EncodeSectionEntry(r, e);
    b.insert(b.end(), r, r + kSectionEntrySize);
  }
  EncodeTrailer(r, {tables, static_cast<std::int16_t>(sections.size() - 1), 1, static_cast<std::uint16_t>(most)});
  b.insert(b.end(), r, r + kTrailerSize);
  return b;
}

}  // namespace helpc::test_support
