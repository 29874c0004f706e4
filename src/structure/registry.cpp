#include "structure/registry.h"

#include <cstring>

namespace helpc {

std::uint32_t NameKey(const Text& name) {
  // A multiplicative hash over eight bytes at a time (the last word padded
  // with zeros), folded to 24 bits under the length in the top byte. Every
  // lookup hashes its name once, so this must stay short beside the walk.
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(name.n);
  for (int i = 0; i < name.n; i += 8) {
    std::uint64_t w = 0;
    const int k = name.n - i < 8 ? name.n - i : 8;
    std::memcpy(&w, name.c + i, static_cast<std::size_t>(k));
    h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 29;
  }
  h ^= h >> 32;
  return (static_cast<std::uint32_t>(name.n) << 24) | (static_cast<std::uint32_t>(h ^ (h >> 24)) & 0xFFFFFFu);
}

int FindSection(const SectionNames& names, int last, const Text& name) {
  if (name.n > kMaxNameLength) return -1;
  const std::uint32_t k = NameKey(name);
  const std::uint32_t* keys = names.key;
  const int count = last + 1;
  int i = 0;
  // Blocks of 32 keys: a block is first tested as a whole, with compares
  // that have no branches and fold into one flag, so the compiler does
  // them several at a time; only a block with an equal key is walked, in
  // order, which keeps the first equal name the one found.
  constexpr int kBlock = 32;
  for (; i + kBlock <= count; i += kBlock) {
    std::uint32_t any = 0;
    for (int j = 0; j < kBlock; ++j) any |= keys[i + j] == k ? ~0u : 0u;
    if (any == 0) continue;
    for (int j = i; j < i + kBlock; ++j) {
      if (keys[j] == k && std::memcmp(names.text[j], name.c, static_cast<std::size_t>(name.n)) == 0) return j;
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
