#include "scan/quick_scan.h"

#include <cstdint>
#include <cstring>

#include "ground/cpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef HELPC_HAVE_X86_VECTORS
#include <immintrin.h>
#endif

namespace helpc {

namespace {

bool IsDigit(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// A run of 1 to `most` digits at k, its value in `value`; false for no
// digit or a longer run (which the full scan then judges).
bool Digits(const unsigned char* chars, int count, int& k, int most, int& value) {
  int d = 0;
  value = 0;
  while (k < count && IsDigit(chars[k])) {
    if (++d > most) return false;
    value = value * 10 + (chars[k] - '0');
    ++k;
  }
  return d != 0;
}

#if defined(__SSE2__)
// The bits of the 16 bytes at `at` that equal a or b.
unsigned EqualBits(const unsigned char* at, __m128i a, __m128i b) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
}
#endif

// The first byte equal to a or b at or after `from`, or -1 when the line
// holds neither. Only bytes of the line are read: a line of 16 bytes or
// more ends with a compare of its last 16 bytes.
int FindEither(const unsigned char* chars, int count, int from, unsigned char a, unsigned char b) {
  int k = from;
#if defined(__SSE2__)
  const __m128i want_a = _mm_set1_epi8(static_cast<char>(a));
  const __m128i want_b = _mm_set1_epi8(static_cast<char>(b));
  for (; k + 16 <= count; k += 16) {
    const unsigned mask = EqualBits(chars + k, want_a, want_b);
    if (mask != 0) return k + __builtin_ctz(mask);
  }
  if (k < count && count >= 16) {
    const int base = count - 16;
    const unsigned mask = EqualBits(chars + base, want_a, want_b) >> (k - base);
    return mask != 0 ? k + __builtin_ctz(mask) : -1;
  }
#endif
  for (; k < count; ++k) {
    if (chars[k] == a || chars[k] == b) return k;
  }
  return -1;
}

// The first bit at or after `from` of either bit set, below `count`; -1
// when there is none.
int NextStop(const std::uint64_t* a, const std::uint64_t* b, int from, int count) {
  if (from >= count) return -1;
  int w = from / 64;
  std::uint64_t m = (a[w] | b[w]) & (~std::uint64_t{0} << (from % 64));
  while (m == 0) {
    if (++w >= 4) return -1;
    m = a[w] | b[w];
  }
  const int at = 64 * w + __builtin_ctzll(m);
  return at < count ? at : -1;
}

// The first of the closing character and the backslash at or after `from`,
// or -1 when the line holds neither.
int FindStop(const QuickStops& stops, int from, unsigned char closing) {
  return NextStop(stops.Backslash, closing == '>' ? stops.Greater : stops.Bracket, from, stops.Count);
}

unsigned char Upper(unsigned char ch) {
  return static_cast<unsigned char>(ch - (static_cast<unsigned>(ch - 'a') < 26u ? 'a' - 'A' : 0));
}

// Nothing before `from` is a stop.
void ClearBefore(int from, QuickStops& stops) {
  const int w = from / 64;
  const std::uint64_t keep = ~std::uint64_t{0} << (from % 64);
  for (int i = 0; i < w; ++i) stops.Backslash[i] = stops.Greater[i] = stops.Bracket[i] = 0;
  stops.Backslash[w] &= keep;
  stops.Greater[w] &= keep;
  stops.Bracket[w] &= keep;
}

#ifdef HELPC_HAVE_X86_VECTORS
// The bits of the 32 bytes of v that equal `want`, from bit `shift` on.
__attribute__((target("avx2"))) inline std::uint64_t EqualBits32(__m256i v, __m256i want, int shift) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, want))) >> shift;
}

// As MarkQuickStopsPortable, 32 characters to a compare.
__attribute__((target("avx2"))) void MarkQuickStopsAvx2(const unsigned char* chars, int count, int from,
                                                        QuickStops& stops) {
  // Three vector stores clear the words (a loop of them became a rep stos,
  // slow to start, on a path taken once per line).
  const __m256i zero = _mm256_setzero_si256();
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(stops.Backslash), zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(stops.Greater), zero);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(stops.Bracket), zero);
  stops.Count = count;
  unsigned char copy[32] = {};
  if (count < 32) {
    for (int i = 0; i < count; ++i) copy[i] = chars[i];
    chars = copy;
    count = 32;
  }
  const unsigned char* tail = chars + count - 32;
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i greater = _mm256_set1_epi8('>');
  const __m256i bracket = _mm256_set1_epi8(']');
  for (int k = from - from % 32; k < count; k += 32) {
    const unsigned char* at = k + 32 <= count ? chars + k : tail;
    const int shift = static_cast<int>(chars + k - at);  // the bytes of the tail read before k
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    stops.Backslash[k / 64] |= EqualBits32(v, backslash, shift) << (k % 64);
    stops.Greater[k / 64] |= EqualBits32(v, greater, shift) << (k % 64);
    stops.Bracket[k / 64] |= EqualBits32(v, bracket, shift) << (k % 64);
  }
  ClearBefore(from, stops);
}
#endif

}  // namespace

void MarkQuickStops(const unsigned char* chars, int count, int from, QuickStops& stops) {
#ifdef HELPC_HAVE_X86_VECTORS
  if (CpuHasAvx2()) return MarkQuickStopsAvx2(chars, count, from, stops);
#endif
  MarkQuickStopsPortable(chars, count, from, stops);
}

void MarkQuickStopsPortable(const unsigned char* chars, int count, int from, QuickStops& stops) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int w = 0; w < 4; w += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stops.Backslash + w), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stops.Greater + w), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stops.Bracket + w), zero);
  }
#else
  for (int w = 0; w < 4; ++w) stops.Backslash[w] = stops.Greater[w] = stops.Bracket[w] = 0;
#endif
  stops.Count = count;
  const auto put = [&](int at, unsigned backslashes, unsigned greater, unsigned brackets) {
    stops.Backslash[at / 64] |= static_cast<std::uint64_t>(backslashes) << (at % 64);
    stops.Greater[at / 64] |= static_cast<std::uint64_t>(greater) << (at % 64);
    stops.Bracket[at / 64] |= static_cast<std::uint64_t>(brackets) << (at % 64);
  };
  int k = from - from % 16;
#if defined(__SSE2__)
  // 16 characters to a compare; the last 16 of the line end it, or a copy
  // of a line shorter than that.
  alignas(16) unsigned char copy[16] = {};
  if (count < 16) {
    for (int i = 0; i < count; ++i) copy[i] = chars[i];
    chars = copy;
    count = 16;
  }
  const unsigned char* tail = chars + count - 16;
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i bracket = _mm_set1_epi8(']');
  const auto bits = [](__m128i v, __m128i want) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want)));
  };
  for (; k < count; k += 16) {
    const unsigned char* at = k + 16 <= count ? chars + k : tail;
    const int shift = static_cast<int>(chars + k - at);  // the bytes of the tail read before k
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    put(k, bits(v, backslash) >> shift, bits(v, greater) >> shift, bits(v, bracket) >> shift);
  }
#else
  for (; k < count; ++k) put(k, chars[k] == '\\', chars[k] == '>', chars[k] == ']');
#endif
  ClearBefore(from, stops);
}

int QuickFindBackslash(const QuickStops& stops, int from) {
  return NextStop(stops.Backslash, stops.Backslash, from, stops.Count);
}

int QuickFindBackslash(const unsigned char* chars, int count, int from) {
  return FindEither(chars, count, from, '\\', '\\');
}

bool QuickAttribute(const unsigned char* chars, int count, int at, int& end) {
  int k = at + 1;
  if (k >= count) return false;
  int value = 0;
  if (IsDigit(chars[k])) {
    if (!Digits(chars, count, k, 2, value) || value > 15) return false;
  } else if (chars[k] != ',' && chars[k] != ')') {
    return false;
  }
  if (k < count && chars[k] == ',') {
    ++k;
    if (!Digits(chars, count, k, 2, value) || value > 15) return false;
  }
  if (k < count && chars[k] == ')') {
    end = k + 1;
    return true;
  }
  return false;
}

bool QuickCodeList(const unsigned char* chars, int count, int at, int& end) {
  int k = at + 1;
  for (;;) {
    if (k >= count) return false;
    if (chars[k] == '}') {
      end = k + 1;
      return true;
    }
    int code = 0;
    if (!Digits(chars, count, k, 3, code) || code > 255) return false;
    if (k < count && chars[k] == '*') {
      ++k;
      int repeat = 0;
      if (!Digits(chars, count, k, 2, repeat) || repeat < 1 || repeat > 80) return false;
    }
    if (k < count && chars[k] == '-') {
      ++k;
      int upper = 0;
      if (!Digits(chars, count, k, 3, upper) || upper < code || upper > 255) return false;
    }
    if (k < count && chars[k] == ',') ++k;
  }
}

bool QuickLinkText(const QuickStops& stops, const unsigned char* chars, int start, unsigned char closing,
                   QuickLink& link) {
  const int stop = FindStop(stops, start, closing);
  if (stop < 0) return false;
  if (chars[stop] == closing) {
    link = {stop, start, stop};
    return true;
  }
  if (stop + 1 >= stops.Count || chars[stop + 1] != '=') return false;
  const int close = FindStop(stops, stop + 2, closing);
  if (close < 0 || chars[close] != closing) return false;
  link = {stop, stop + 2, close};
  return true;
}

bool QuickLinkText(const unsigned char* chars, int count, int start, unsigned char closing, QuickLink& link) {
  QuickStops stops;
  MarkQuickStops(chars, count, start, stops);
  return QuickLinkText(stops, chars, start, closing, link);
}

int QuickName(const unsigned char* chars, [[maybe_unused]] int count, int from, int to, unsigned char* name) {
#if defined(__SSE2__)
  const int length = to - from;
  // A name of at most 32 characters without a tab, two blanks in a row or
  // a leading blank is only upper-cased and loses a trailing blank: one
  // compare of 32 bytes tells, one vector step upper-cases. The 32 bytes
  // are read in the line where it has them, or else from a copy.
  if (length <= 32) {
    alignas(16) unsigned char copy[32] = {};
    const unsigned char* text = chars + from;
    if (from + 32 > count) {
      std::memcpy(copy, text, static_cast<std::size_t>(length));
      text = copy;
    }
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const auto mask = [](__m128i a, __m128i b, char ch) {
      const __m128i want = _mm_set1_epi8(ch);
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, want))) |
             static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, want))) << 16;
    };
    const std::uint32_t within = length == 32 ? ~0u : (1u << length) - 1;
    const std::uint32_t blanks = mask(lo, hi, ' ') & within;
    const std::uint32_t tabs = mask(lo, hi, '\t') & within;
    if ((tabs | (blanks & (blanks >> 1)) | (blanks & 1u)) == 0) {
      const auto upper = [](__m128i v) {
        const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - 'a')));
        const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
        return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8('a' - 'A')));
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(name), upper(lo));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(name + 16), upper(hi));
      return length != 0 && (blanks >> (length - 1)) != 0 ? length - 1 : length;
    }
  }
#endif
  // Ordinary characters only: a tab counts as a blank, a blank is kept
  // only after a character that is not one, one trailing blank goes.
  int n = 0;
  for (int k = from; k < to; ++k) {
    const unsigned char ch = chars[k];
    if (ch == ' ' || ch == '\t') {
      if (n != 0 && name[n - 1] != ' ') name[n++] = ' ';
    } else {
      name[n++] = Upper(ch);
    }
  }
  if (n != 0 && name[n - 1] == ' ') --n;
  return n;
}

bool QuickBodyCheck(const unsigned char* chars, int count, int from) {
  QuickStops stops;
  MarkQuickStops(chars, count, from, stops);
  return QuickWalkEscapes(stops, chars, count, from, [&](int at, unsigned char bracket, int& k) {
    // Pass 1 takes the text after \= as part of the name, and \\, \>
    // and \] collect one character each; the scan goes on at the
    // closing character.
    const unsigned char closing = bracket == '<' ? '>' : ']';
    int q = at + 2;
    for (;;) {
      q = FindStop(stops, q, closing);
      if (q < 0) return false;
      if (chars[q] == closing) break;
      if (q + 1 >= count) return false;
      const unsigned char next = chars[q + 1];
      if (next != '=' && next != '\\' && next != '>' && next != ']') return false;
      q += 2;
    }
    k = q;
    return true;
  });
}

}  // namespace helpc
