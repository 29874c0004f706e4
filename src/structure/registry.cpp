#include "structure/registry.h"

#include <bit>
#include <cstring>

namespace helpc {

std::uint32_t NameKey(const Text& name) {
  // FNV-1a folded to 24 bits, under the length in the top byte.
  std::uint32_t h = 2166136261u;
  for (int i = 0; i < name.n; ++i) h = (h ^ name.c[i]) * 16777619u;
  return (static_cast<std::uint32_t>(name.n) << 24) | ((h ^ (h >> 24)) & 0xFFFFFFu);
}

int FindSection(const SectionNames& names, int last, const Text& name) {
  if (name.n > kMaxNameLength) return -1;
  const std::uint32_t k = NameKey(name);
  const std::uint32_t* keys = names.key;
  const int count = last + 1;
  int i = 0;
  // Eight keys at a time: the compares of a block have no branches, so the
  // compiler can do them side by side; a block with a hit is then walked in
  // order, which keeps the first equal name the one found.
  for (; i + 8 <= count; i += 8) {
    unsigned hits = 0;
    for (int j = 0; j < 8; ++j) hits |= static_cast<unsigned>(keys[i + j] == k) << j;
    for (; hits != 0; hits &= hits - 1) {
      const int s = i + std::countr_zero(hits);
      if (std::memcmp(names.text[s], name.c, static_cast<std::size_t>(name.n)) == 0) return s;
    }
  }
  for (; i < count; ++i) {
    if (keys[i] == k && std::memcmp(names.text[i], name.c, static_cast<std::size_t>(name.n)) == 0) {
      return i;
    }
  }
  return -1;
}

void StoreSectionName(SectionNames& names, int n, const Text& name) {
  names.key[n] = NameKey(name);
  std::memcpy(names.text[n], name.c, static_cast<std::size_t>(name.n));
}

}  // namespace helpc
