#include "compile/registry.h"

#include <algorithm>
#include <cstring>

#include "ground/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef HELPC_HAVE_X86_VECTORS
#define HELPC_KEY_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace helpc {

namespace {

std::uint64_t Word(const unsigned char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  return w;
}

std::uint32_t Half(const unsigned char* at) {
  std::uint32_t w;
  std::memcpy(&w, at, 4);
  return w;
}

// Whether the n bytes (at most 32) at a and b are equal: words that may
// overlap cover them, without a call and without a byte past either.
bool SameShort(const unsigned char* a, const unsigned char* b, int n) {
  if (n >= 8) {
    const int last = n - 8;
    const int mid = n >= 16 ? 8 : last;
    const int third = n >= 24 ? 16 : last;
    return ((Word(a) ^ Word(b)) | (Word(a + mid) ^ Word(b + mid)) | (Word(a + third) ^ Word(b + third)) |
            (Word(a + last) ^ Word(b + last))) == 0;
  }
  if (n >= 4) return ((Half(a) ^ Half(b)) | (Half(a + n - 4) ^ Half(b + n - 4))) == 0;
  if (n == 0) return true;
  return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
}

// The same for a longer name (more than 16 bytes, at most 80): 16 bytes at
// a time, the last 16 ending at the name's end.
bool SameLong(const unsigned char* a, const unsigned char* b, int n) {
#if defined(__SSE2__)
  const auto same = [a, b](int k) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
  };
  for (int k = 0; k + 16 < n; k += 16) {
    if (!same(k)) return false;
  }
  return same(n - 16);
#else
  return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
#endif
}

bool NameAt(const SectionNames& names, int s, const unsigned char* chars, int count) {
  if (names.Length[s] != count) return false;
  if (count <= SectionNames::kHead) return SameShort(names.Head[s], chars, count);
  return SameLong(names.Chars[s], chars, count);
}

// The first section below `count` whose key is `k` and whose name is the
// one sought; -1 when none. The keys are compared 64 at a time
// with compares that have no branches and fold into one flag, which the
// compiler turns into vector compares of the processor's base set; only a
// block with an equal key is walked, in order, so that the first equal name
// is the one found.
int ScanKeysPortable(const SectionNames& names, int count, std::uint16_t k, const unsigned char* chars, int n) {
  const std::uint16_t* keys = names.Key;
  constexpr int kBlock = 64;
  int i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    std::uint16_t any = 0;
    for (int j = 0; j < kBlock; ++j) any |= keys[i + j] == k ? 0xFFFFu : 0u;
    if (any == 0) continue;
    for (int j = i; j < i + kBlock; ++j) {
      if (keys[j] == k && NameAt(names, j, chars, n)) return j;
    }
  }
  for (; i < count; ++i) {
    if (keys[i] == k && NameAt(names, i, chars, n)) return i;
  }
  return -1;
}

#ifdef HELPC_KEY_SCAN_AVX2

// The first section of the 16 from `base` on whose key was equal (a set
// pair of bits in the byte mask of the compare) and whose name is the one
// sought; -1 when none.
int FirstNameOf(const SectionNames& names, int base, unsigned mask, const unsigned char* chars, int n) {
  while (mask != 0) {
    const int bit = __builtin_ctz(mask);
    const int s = base + bit / 2;
    if (NameAt(names, s, chars, n)) return s;
    mask &= ~(3u << bit);
  }
  return -1;
}

// The byte mask of a compare of 16 keys: a pair of bits for each equal key.
__attribute__((target("avx2"))) inline unsigned EqualBits(__m256i equal) {
  return static_cast<unsigned>(_mm256_movemask_epi8(equal));
}

// The first section of the block of 128 keys from `i` on, below `count`,
// whose key was equal (the byte masks of the block's eight compares) and
// whose name is the one sought; -1 when none. Its groups of 16 are walked
// in order.
int FirstInBlock(const SectionNames& names, int i, int count, const unsigned* masks, const unsigned char* chars,
                 int n) {
  for (int g = 0; g < 8 && i + 16 * g < count; ++g) {
    const int q = i + 16 * g;
    unsigned mask = masks[g];
    if (count - q < 16) mask &= (1u << (2 * (count - q))) - 1;  // no key past `count`
    const int s = FirstNameOf(names, q, mask, chars, n);
    if (s >= 0) return s;
  }
  return -1;
}

// The start of the first block of 128 keys from `from` on (a multiple of
// 128), below `count`, that holds a key equal to k, with the byte masks of
// its eight compares of 16 keys in `masks`; -1 when none. 16 keys to one
// 256-bit compare and 128 keys to one test, over whole blocks: the keys
// past `count` are read (they belong to no section, and FirstInBlock never
// takes them). A leaf, so that a call costs little; vectors stay in
// registers, with no array of them, since mingw-w64 cannot align a stack
// slot to 32 bytes.
__attribute__((target("avx2"))) int NextKeyBlockAvx2(const std::uint16_t* keys, int from, int count, std::uint16_t k,
                                                     unsigned* masks) {
  const __m256i want = _mm256_set1_epi16(static_cast<short>(k));
  for (int i = from; i < count; i += 128) {
    const auto* v = reinterpret_cast<const __m256i*>(keys + i);
    // A tree of ORs: three steps from the compares to the test, not seven.
    const __m256i e0 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v), want);
    const __m256i e1 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 1), want);
    const __m256i e2 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 2), want);
    const __m256i e3 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 3), want);
    const __m256i e4 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 4), want);
    const __m256i e5 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 5), want);
    const __m256i e6 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 6), want);
    const __m256i e7 = _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 7), want);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3)),
                                        _mm256_or_si256(_mm256_or_si256(e4, e5), _mm256_or_si256(e6, e7)));
    if (_mm256_testz_si256(any, any)) continue;
    masks[0] = EqualBits(e0);
    masks[1] = EqualBits(e1);
    masks[2] = EqualBits(e2);
    masks[3] = EqualBits(e3);
    masks[4] = EqualBits(e4);
    masks[5] = EqualBits(e5);
    masks[6] = EqualBits(e6);
    masks[7] = EqualBits(e7);
    return i;
  }
  return -1;
}

// As ScanKeysPortable, with the vector scan of the keys.
int ScanKeysAvx2(const SectionNames& names, int count, std::uint16_t k, const unsigned char* chars, int n) {
  unsigned masks[8];
  for (int i = 0; (i = NextKeyBlockAvx2(names.Key, i, count, k, masks)) >= 0; i += 128) {
    const int s = FirstInBlock(names, i, count, masks, chars, n);
    if (s >= 0) return s;
  }
  return -1;
}

#endif

}  // namespace

std::uint16_t NameKey(const unsigned char* chars, int count) {
  // A multiplicative hash over eight bytes at a time, in two lanes (the
  // even and the odd words) whose rounds do not wait for each other, seeded
  // with the length and folded to 16 bits. Every lookup hashes its name
  // once, so this must stay short beside the walk. A short last word is
  // read as the eight bytes that end the name, shifted down so that only
  // its own bytes stay (no byte past the name is read).
  constexpr std::uint64_t kMul = 0xFF51AFD7ED558CCDu;
  std::uint64_t a = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(count);
  std::uint64_t b = 0xC2B2AE3D27D4EB4Fu;
  const auto mix = [](std::uint64_t& h, std::uint64_t w) {
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  };
  const auto word = [chars](int i) {
    std::uint64_t w;
    std::memcpy(&w, chars + i, 8);
    return w;
  };
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    mix(a, word(i));
    mix(b, word(i + 8));
  }
  if (i + 8 <= count) {
    mix(a, word(i));
    i += 8;
  }
  const int rest = count - i;
  if (rest != 0) {
    std::uint64_t w = 0;
    if (count >= 8) {
      w = word(count - 8) >> (8 * (8 - rest));
    } else {
      for (int k = rest - 1; k >= 0; --k) w = (w << 8) | chars[i + k];
    }
    mix(b, w);
  }
  std::uint64_t h = a ^ (b * 0x94D049BB133111EBu);
  h ^= h >> 32;
  h ^= h >> 16;
  return static_cast<std::uint16_t>(h);
}

std::uint16_t NameKey(const Text& name) { return NameKey(name.Chars, name.Count); }

int FindSection(const SectionNames& names, int last, const unsigned char* chars, int count) {
  if (count > kMaxNameLength) return -1;
  const std::uint16_t k = NameKey(chars, count);
#ifdef HELPC_KEY_SCAN_AVX2
  if (CpuHasAvx2()) return ScanKeysAvx2(names, last + 1, k, chars, count);
#endif
  return ScanKeysPortable(names, last + 1, k, chars, count);
}

int FindSectionPortable(const SectionNames& names, int last, const unsigned char* chars, int count) {
  if (count > kMaxNameLength) return -1;
  return ScanKeysPortable(names, last + 1, NameKey(chars, count), chars, count);
}

int FindSection(const SectionNames& names, int last, const Text& name) {
  return FindSection(names, last, name.Chars, name.Count);
}

void StoreSectionName(SectionNames& names, int n, const Text& name) {
  names.Key[n] = NameKey(name);
  names.Length[n] = static_cast<unsigned char>(name.Count);
  std::memcpy(names.Chars[n], name.Chars, static_cast<std::size_t>(name.Count));
  std::memcpy(names.Head[n], name.Chars, static_cast<std::size_t>(std::min(name.Count, SectionNames::kHead)));
}

bool KeyScanUsesAvx2() {
#ifdef HELPC_KEY_SCAN_AVX2
  return CpuHasAvx2();
#else
  return false;
#endif
}

}  // namespace helpc
