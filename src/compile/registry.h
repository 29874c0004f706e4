// The section names registered in pass 1, laid out for the linear lookup
// that section headings and links make: a 16-bit hash of each name (its
// length included) side by side in one array of keys, so that a comparison
// that fails costs a fraction of one vector compare, and the length and the
// bytes themselves are compared only when the keys agree.
#pragma once

#include <cstdint>

#include "ground/records.h"
#include "ground/text.h"

namespace helpc {

struct SectionNames {
  static constexpr int kHead = 32;
  // The keys fill whole blocks of the vector scan (128 keys); a key of no
  // section so far (at or past the count the lookup is given) is never
  // taken for one, and the keys start as zeros, so that no key is read
  // before it is written.
  static constexpr int kKeySlots = 4096;
  static_assert(kKeySlots % 128 == 0 && kKeySlots >= kMaxSections);
  std::uint16_t Key[kKeySlots] = {};
  unsigned char Length[kMaxSections];
  // The first 32 bytes of each name once more, in a slot of a cache line's
  // half: the bytes that a lookup compares (most names are shorter) lie in
  // one line, and all of them in 128 KB, which stays in cache.
  alignas(kHead) unsigned char Head[kMaxSections][kHead];
  unsigned char Chars[kMaxSections][kMaxNameLength];
};

std::uint16_t NameKey(const Text& name);
std::uint16_t NameKey(const unsigned char* chars, int count);

// The number of the first of sections 0 to last whose name equals `name`,
// or -1 when none does.
int FindSection(const SectionNames& names, int last, const Text& name);
int FindSection(const SectionNames& names, int last, const unsigned char* chars, int count);

// Keeps a copy of `name` (1 to 80 characters) as the name of section n.
void StoreSectionName(SectionNames& names, int n, const Text& name);

// The same lookup with the portable key scan, which processors without
// 256-bit vectors use; for comparing the two.
int FindSectionPortable(const SectionNames& names, int last, const unsigned char* chars, int count);

// Whether the lookup compares the keys with 256-bit vectors on this
// processor (chosen once, at the first lookup).
bool KeyScanUsesAvx2();

}  // namespace helpc
