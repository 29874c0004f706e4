#include "compile/registry.h"

#include <cstring>

namespace helpc {

std::uint16_t NameKey(const Text& name) {
  // A multiplicative hash over eight bytes at a time (the last word padded
  // with zeros) and seeded with the length, folded to 16 bits. Every
  // lookup hashes its name once, so this must stay short beside the walk.
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(name.Count);
  for (int i = 0; i < name.Count; i += 8) {
    std::uint64_t w = 0;
    const int k = name.Count - i < 8 ? name.Count - i : 8;
    std::memcpy(&w, name.Chars + i, static_cast<std::size_t>(k));
    h = (h ^ w) * 0xFF51AFD7ED558CCDu;
    h ^= h >> 29;
  }
  h ^= h >> 32;
  h ^= h >> 16;
  return static_cast<std::uint16_t>(h);
}

int FindSection(const SectionNames& names, int last, const Text& name) {
  if (name.Count > kMaxNameLength) return -1;
  const std::uint16_t k = NameKey(name);
  const std::uint16_t* keys = names.Key;
  const auto equal = [&](int s) {
    return names.Length[s] == name.Count && std::memcmp(names.Chars[s], name.Chars, static_cast<std::size_t>(name.Count)) == 0;
  };
  const int count = last + 1;
  int i = 0;
  // Blocks of 64 keys: a block is first tested as a whole, with compares
  // that have no branches and fold into one flag, so the compiler does
  // them several at a time; only a block with an equal key is walked, in
  // order, which keeps the first equal name the one found.
  constexpr int kBlock = 64;
  for (; i + kBlock <= count; i += kBlock) {
    std::uint16_t any = 0;
    for (int j = 0; j < kBlock; ++j) any |= keys[i + j] == k ? 0xFFFFu : 0u;
    if (any == 0) continue;
    for (int j = i; j < i + kBlock; ++j) {
      if (keys[j] == k && equal(j)) return j;
    }
  }
  for (; i < count; ++i) {
    if (keys[i] == k && equal(i)) return i;
  }
  return -1;
}

void StoreSectionName(SectionNames& names, int n, const Text& name) {
  names.Key[n] = NameKey(name);
  names.Length[n] = static_cast<unsigned char>(name.Count);
  std::memcpy(names.Chars[n], name.Chars, static_cast<std::size_t>(name.Count));
}

}  // namespace helpc
