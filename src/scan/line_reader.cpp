#include "scan/line_reader.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "ground/cpu.h"
#include "ground/diagnostics.h"

namespace helpc {

namespace {



// The number of set bits (the processor's base set has no instruction for
// it).
int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The CRs of the bits from bit `from` to before bit `limit`: their number,
// and where the last of them stands in `last_cr`.
template <int (*Count)(std::uint64_t)>
inline __attribute__((always_inline)) std::size_t CountCrs(const std::uint64_t* crs, std::size_t from,
                                                           std::size_t limit, std::size_t& last_cr) {
  if (from >= limit) return 0;
  const std::size_t first = from / 64, last = (limit - 1) / 64;
  const std::uint64_t head = ~std::uint64_t{0} << (from % 64);
  const std::uint64_t tail = limit % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (limit % 64)) - 1;
  std::uint64_t m = crs[first] & head;
  if (first == last) m &= tail;
  std::size_t count = static_cast<std::size_t>(Count(m));
  if (first != last) {
    for (std::size_t w = first + 1; w < last; ++w) count += static_cast<std::size_t>(Count(crs[w]));
    const std::uint64_t end = crs[last] & tail;
    count += static_cast<std::size_t>(Count(end));
    // The last CR: in the last word, or the nearest word before it that has one.
    std::size_t w = last;
    m = end;
    while (m == 0 && w > first) {
      --w;
      m = w == first ? crs[first] & head : crs[w];
    }
    if (m != 0) last_cr = 64 * w + 63 - static_cast<std::size_t>(__builtin_clzll(m));
  } else if (m != 0) {
    last_cr = 64 * first + 63 - static_cast<std::size_t>(__builtin_clzll(m));
  }
  return count;
}

std::size_t CountCrsPortable(const std::uint64_t* crs, std::size_t from, std::size_t limit, std::size_t& last_cr) {
  return CountCrs<CountBits>(crs, from, limit, last_cr);
}

#ifdef HELPC_HAVE_X86_VECTORS
__attribute__((target("popcnt"))) int CountBitsPopcnt(std::uint64_t x) { return __builtin_popcountll(x); }

__attribute__((target("popcnt"))) std::size_t CountCrsPopcnt(const std::uint64_t* crs, std::size_t from,
                                                             std::size_t limit, std::size_t& last_cr) {
  return CountCrs<CountBitsPopcnt>(crs, from, limit, last_cr);
}
#endif

// Sets the bits of the block's CRs and backslashes, 64 bytes to a word.
void MarkBlock(SourceReader& r) {
  const unsigned char* block = r.Block.get();
  const std::size_t words = (r.End + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    const unsigned char* at = block + 64 * w;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    const __m128i bs = _mm_set1_epi8('\\');
    std::uint64_t crs = 0, backslashes = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * q));
      crs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * q);
      backslashes |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bs))))
                     << (16 * q);
    }
#else
    std::uint64_t crs = 0, backslashes = 0;
    for (int k = 0; k < 64; ++k) {
      crs |= static_cast<std::uint64_t>(at[k] == kCR) << k;
      backslashes |= static_cast<std::uint64_t>(at[k] == '\\') << k;
    }
#endif
    r.CrBits[w] = crs;
    r.BackslashBits[w] = backslashes;
  }
  if (r.End % 64 != 0) {
    const std::uint64_t keep = (std::uint64_t{1} << (r.End % 64)) - 1;
    r.CrBits[words - 1] &= keep;
    r.BackslashBits[words - 1] &= keep;
  }
  r.CrBits[words] = r.BackslashBits[words] = 0;
}

std::uint64_t Word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15u;

std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * kMultiplier;
  return h ^ (h >> 29);
}

// A 64-bit hash of a block's bytes, taken eight at a time in eight
// independent lanes, so that it costs a small fraction of reading them.
std::uint64_t HashBlock(const unsigned char* p, std::size_t n) {
  constexpr int kLanes = 8;
  std::uint64_t lane[kLanes];
  for (int k = 0; k < kLanes; ++k) lane[k] = n + static_cast<std::uint64_t>(k) * kMultiplier;
  std::size_t i = 0;
  for (; i + 8 * kLanes <= n; i += 8 * kLanes) {
    for (int k = 0; k < kLanes; ++k) lane[k] = Mix(lane[k], Word(p + i + 8 * k));
  }
  for (int k = 0; i + 8 <= n; i += 8, ++k) lane[k] = Mix(lane[k], Word(p + i));
  if (i < n) {
    unsigned char last[8] = {};
    std::memcpy(last, p + i, n - i);
    lane[kLanes - 1] = Mix(lane[kLanes - 1], Word(last));
  }
  std::uint64_t h = lane[0];
  for (int k = 1; k < kLanes; ++k) h = Mix(h, lane[k]);
  return Mix(h, n);
}

#ifdef HELPC_HAVE_X86_VECTORS
// MarkBlock and HashBlock in one go over the first n bytes of the block,
// 64 bytes at a time, with the bytes after them zero: sets the bits of the
// CRs and backslashes and puts a 64-bit hash of the bytes into `hash`.
// Stops at the first ^Z and returns where it stands (n when there is none);
// the bits and the hash are then unfinished.
//
// The hash adds up, in eight 64-bit lanes, the product of the two halves of
// each 8 bytes taken with a key that changes from one 64 bytes to the next,
// and the 8 bytes themselves, crosswise; the lanes are mixed at the end.
// It is not the portable HashBlock's: a run takes all its hashes one way.
__attribute__((target("avx2"))) std::size_t MarkAndHashAvx2(SourceReader& r, std::size_t n, std::uint64_t& hash) {
  const unsigned char* block = r.Block.get();
  const std::size_t words = (n + 63) / 64;
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCR));
  const __m256i bs = _mm256_set1_epi8('\\');
  const __m256i z = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  const auto k = [](std::uint64_t m) { return static_cast<long long>(kMultiplier * m); };
  __m256i key_lo = _mm256_set_epi64x(k(3), k(5), k(7), k(11));
  __m256i key_hi = _mm256_set_epi64x(k(13), k(17), k(19), k(23));
  const __m256i step = _mm256_set1_epi64x(k(29));
  __m256i acc_lo = _mm256_set1_epi64x(static_cast<long long>(n));
  __m256i acc_hi = acc_lo;
  for (std::size_t w = 0; w < words; ++w) {
    const auto* at = reinterpret_cast<const __m256i*>(block + 64 * w);
    const __m256i lo = _mm256_loadu_si256(at);
    const __m256i hi = _mm256_loadu_si256(at + 1);
    const __m256i zs = _mm256_or_si256(_mm256_cmpeq_epi8(lo, z), _mm256_cmpeq_epi8(hi, z));
    if (!_mm256_testz_si256(zs, zs)) {
      const auto z_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, z)));
      const auto z_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, z)));
      return 64 * w + static_cast<std::size_t>(__builtin_ctzll(z_lo | static_cast<std::uint64_t>(z_hi) << 32));
    }
    const auto cr_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, cr)));
    const auto cr_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, cr)));
    const auto bs_lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, bs)));
    const auto bs_hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, bs)));
    r.CrBits[w] = cr_lo | static_cast<std::uint64_t>(cr_hi) << 32;
    r.BackslashBits[w] = bs_lo | static_cast<std::uint64_t>(bs_hi) << 32;
    const __m256i keyed_lo = _mm256_xor_si256(lo, key_lo);
    const __m256i keyed_hi = _mm256_xor_si256(hi, key_hi);
    acc_lo = _mm256_add_epi64(acc_lo, _mm256_mul_epu32(keyed_lo, _mm256_srli_epi64(keyed_lo, 32)));
    acc_hi = _mm256_add_epi64(acc_hi, _mm256_mul_epu32(keyed_hi, _mm256_srli_epi64(keyed_hi, 32)));
    acc_lo = _mm256_add_epi64(acc_lo, _mm256_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2)));
    acc_hi = _mm256_add_epi64(acc_hi, _mm256_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2)));
    key_lo = _mm256_add_epi64(key_lo, step);
    key_hi = _mm256_add_epi64(key_hi, step);
  }
  r.CrBits[words] = r.BackslashBits[words] = 0;
  // Unaligned stores: not every target (MinGW) aligns a stack slot to 32.
  std::uint64_t lanes[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), acc_lo);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4), acc_hi);
  std::uint64_t h = Mix(n, lanes[0]);
  for (int lane = 1; lane < 8; ++lane) h = Mix(h, lanes[lane]);
  hash = Mix(h, n);
  return n;
}
#endif

// The next block's bytes: from the file, or copied from memory.
std::size_t ReadBytes(SourceReader& r) {
  if (r.File != nullptr) return std::fread(r.Block.get(), 1, SourceReader::kBlockSize, r.File);
  const std::size_t left = r.MemorySize - r.MemoryPos;
  const std::size_t n = left < SourceReader::kBlockSize ? left : SourceReader::kBlockSize;
  if (n != 0) std::memcpy(r.Block.get(), r.Memory + r.MemoryPos, n);
  r.MemoryPos += n;
  return n;
}

// Takes a block's hash into the print of its stretch.
void Fold(SourceReader::StretchPrint& print, std::size_t length, std::uint64_t hash) {
  ++print.Blocks;
  print.Hash = Mix(print.Hash + kMultiplier, hash ^ length);
}

enum class BlockRead { kBytes, kEnd, kError };

// Reads the next block into Block, from Pos 0: cut at a ^Z (which sets Eof:
// nothing more is read), marked, and its hash in `hash`. kEnd when the file
// had no byte left, kError when reading failed.
BlockRead ReadBlock(SourceReader& r, std::uint64_t& hash) {
  r.Pos = 0;
  r.End = ReadBytes(r);
  if (r.End == 0) return r.File != nullptr && std::ferror(r.File) ? BlockRead::kError : BlockRead::kEnd;
  // A ^Z ends the text: the block is cut there once, so that the lines
  // need not be searched for it, and nothing more is read. The bytes after
  // the text are zero, for the marking and the hash that read on to the
  // end of the last 64.
  unsigned char* block = r.Block.get();
  std::memset(block + r.End, 0, SourceReader::kBlockSlack);
#ifdef HELPC_HAVE_X86_VECTORS
  if (r.UseAvx2) {
    const std::size_t z = MarkAndHashAvx2(r, r.End, hash);
    if (z != r.End) {
      r.End = z;
      r.Eof = true;
      std::memset(block + r.End, 0, SourceReader::kBlockSlack);
      MarkAndHashAvx2(r, r.End, hash);
    }
    return BlockRead::kBytes;
  }
#endif
  const void* z = std::memchr(block, kCtrlZ, r.End);
  if (z != nullptr) {
    r.End = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - block);
    r.Eof = true;
  }
  hash = HashBlock(block, r.End);
  if (r.End != 0) MarkBlock(r);
  return BlockRead::kBytes;
}

}  // namespace

void HaveReadAhead(SourceReader& r) {
  if (r.Ahead.size() == SourceReader::kStretchBlocks) return;
  r.Ahead.resize(SourceReader::kStretchBlocks);
  for (SourceReader::AheadBlock& a : r.Ahead) {
    if (a.Block) continue;
    // Left uninitialised, as make_unique_for_overwrite would, which the
    // C++ library of the WebAssembly build (LLVM 14's) does not have.
    a.Block.reset(new unsigned char[SourceReader::kBlockSize + SourceReader::kBlockSlack]);
    a.CrBits.reset(new std::uint64_t[SourceReader::kBlockWords + 1]);
    a.BackslashBits.reset(new std::uint64_t[SourceReader::kBlockWords + 1]);
  }
}

namespace {

void Exchange(SourceReader& r, SourceReader::AheadBlock& a) {
  std::swap(r.Block, a.Block);
  std::swap(r.CrBits, a.CrBits);
  std::swap(r.BackslashBits, a.BackslashBits);
}

// The second read takes in the next stretch whole and compares it with the
// first read's print at its place; false when the file ends (or reading
// fails: Error) where the first read ended.
bool ReadStretch(SourceReader& r) {
  std::uint64_t hash = 0;
  if (r.Compared == r.FirstRead.size()) {
    // The first read took no more: neither may the second.
    switch (ReadBlock(r, hash)) {
      case BlockRead::kBytes: SourceChanged(r);
      case BlockRead::kError: r.Error = true; return false;
      case BlockRead::kEnd: r.Eof = true; return false;
    }
  }
  const SourceReader::StretchPrint& want = r.FirstRead[r.Compared];
  if (r.Ahead.size() < want.Blocks) HaveReadAhead(r);
  SourceReader::StretchPrint got;
  for (std::size_t k = 0; k < want.Blocks && !r.AheadEof; ++k) {
    SourceReader::AheadBlock& a = r.Ahead[k];
    Exchange(r, a);
    const BlockRead read = ReadBlock(r, hash);
    a.End = r.End;
    Exchange(r, a);
    if (read == BlockRead::kError) {
      // What was read of the stretch cannot be compared, so it is not used.
      r.Error = true;
      return false;
    }
    if (read == BlockRead::kEnd) SourceChanged(r);
    Fold(got, a.End, hash);
    // A ^Z: the reader's Eof waits until the stretch's blocks are handed on.
    r.AheadEof = r.Eof;
    r.Eof = false;
  }
  if (!(got == want)) SourceChanged(r);
  ++r.Compared;
  r.AheadNext = 0;
  r.AheadCount = static_cast<std::size_t>(want.Blocks);
  return true;
}

// The second read hands on the blocks of stretches that it has compared.
bool FillCompared(SourceReader& r) {
  r.BlockStart += r.End;
  if (r.AheadNext == r.AheadCount && !ReadStretch(r)) return false;
  SourceReader::AheadBlock& a = r.Ahead[r.AheadNext++];
  Exchange(r, a);
  r.Pos = 0;
  r.End = a.End;
  if (r.AheadNext == r.AheadCount && r.AheadEof) r.Eof = true;
  return r.End != 0;
}

bool Fill(SourceReader& r) {
  if (r.Eof || r.Error) return false;
  if (r.Rereading) return FillCompared(r);
  r.BlockStart += r.End;
  std::uint64_t hash = 0;
  switch (ReadBlock(r, hash)) {
    case BlockRead::kBytes:
      Fold(r.Stretch, r.End, hash);
      if (r.Stretch.Blocks == SourceReader::kStretchBlocks) {
        r.FirstRead.push_back(r.Stretch);
        r.Stretch = {};
      }
      return r.End != 0;
    case BlockRead::kError: r.Error = true; return false;
    case BlockRead::kEnd: r.Eof = true; return false;
  }
  return false;
}

// The next byte without taking it, or -1 at the end of the file.
int Peek(SourceReader& r) {
  if (r.Pos == r.End && !Fill(r)) return -1;
  return r.Block[r.Pos];
}

}  // namespace

namespace {

void Restart(SourceReader& r, std::string name) {
  CloseSource(r);
  if (!r.Block) {
    r.Block = std::make_unique<unsigned char[]>(SourceReader::kBlockSize + SourceReader::kBlockSlack);
    r.CrBits = std::make_unique<std::uint64_t[]>(SourceReader::kBlockWords + 1);
    r.BackslashBits = std::make_unique<std::uint64_t[]>(SourceReader::kBlockWords + 1);
  }
  r.Name = std::move(name);
  r.Memory = nullptr;
  r.MemorySize = r.MemoryPos = 0;
  r.Pos = r.End = 0;
  r.BlockStart = 0;
  r.Eof = r.Error = false;
  r.FirstRead.clear();
  r.Stretch = {};
  r.Rereading = false;
  r.Compared = 0;
  r.AheadNext = r.AheadCount = 0;
  r.AheadEof = false;
  r.UseAvx2 = CpuHasAvx2();
}

// Starts the second read: the first read's prints stay to compare with.
template <typename Attach>
void Reread(SourceReader& r, Attach attach) {
  if (r.Stretch.Blocks != 0) r.FirstRead.push_back(r.Stretch);
  std::vector<SourceReader::StretchPrint> first = std::move(r.FirstRead);
  const bool avx2 = r.UseAvx2;
  attach(std::move(r.Name));
  r.FirstRead = std::move(first);
  r.UseAvx2 = avx2;
  r.Rereading = true;
}

}  // namespace

void AttachSource(SourceReader& r, std::FILE* file, std::string name) {
  Restart(r, std::move(name));
  // The reader does its own blocking; a second buffer would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  r.File = file;
}

void AttachSource(SourceReader& r, std::string_view bytes, std::string name) {
  Restart(r, std::move(name));
  r.Memory = reinterpret_cast<const unsigned char*>(bytes.data());
  r.MemorySize = bytes.size();
}

void ReattachSource(SourceReader& r, std::FILE* file) {
  Reread(r, [&](std::string name) { AttachSource(r, file, std::move(name)); });
}

void ReattachSource(SourceReader& r, std::string_view bytes) {
  Reread(r, [&](std::string name) { AttachSource(r, bytes, std::move(name)); });
}

void EndReread(SourceReader& r) {
  if (r.Compared != r.FirstRead.size()) SourceChanged(r);
}

void SourceChanged(const SourceReader& r) { throw Unchecked(DiagnosticId::kSourceChanged, r.Name); }

void CloseSource(SourceReader& r) {
  if (r.File != nullptr) std::fclose(r.File);
  r.File = nullptr;
}

bool SourceAtEnd(SourceReader& r) { return Peek(r) == -1; }

void ReadPhysicalLine(SourceReader& r, Text& line) {
  line.Clear();
  PhysicalLine where;
  where.Start = r.BlockStart + r.Pos;
  // Noted however the line ends: at its CR, or at the end of the text.
  const auto note = [&] {
    where.Kept = static_cast<std::uint32_t>(line.Count);
    if (r.Layout != nullptr) r.Layout->push_back(where);
  };
  while (r.Pos != r.End || Fill(r)) {
    const unsigned char* start = r.Block.get() + r.Pos;
    const std::size_t avail = r.End - r.Pos;
    const auto* cr = static_cast<const unsigned char*>(std::memchr(start, kCR, avail));
    const std::size_t span = cr != nullptr ? static_cast<std::size_t>(cr - start) : avail;
    const std::size_t room = static_cast<std::size_t>(Text::kMax - line.Count);
    line.Append({reinterpret_cast<const char*>(start), span < room ? span : room});
    where.Span += span;
    r.Pos += span;
    if (cr != nullptr) {
      ++r.Pos;
      if (Peek(r) == kLF) ++r.Pos;
      note();
      return;
    }
  }
  note();
}

bool ReadSourceLine(SourceReader& r, ScanState& s) {
  if (r.Layout != nullptr) r.Layout->clear();
  if (SourceAtEnd(r)) {
    if (r.Error) Fatal(s, DiagnosticId::kInputError);
    return false;
  }
  ReadPhysicalLine(r, s.CurrentLine);
  if (r.Error) Fatal(s, DiagnosticId::kInputError);
  Text& line = s.CurrentLine;
  while (!line.Empty() && line.Last() == '\\') {
    if (SourceAtEnd(r)) {
      if (r.Error) FailUnchecked(DiagnosticId::kCannotRead, r.Name);
      Fatal(s, DiagnosticId::kMissingContinuation);
    }
    Text continuation;
    ReadPhysicalLine(r, continuation);
    if (r.Error) FailUnchecked(DiagnosticId::kCannotRead, r.Name);
    line.Pop();
    if (line.Length() + continuation.Length() > Text::kMax) Fatal(s, DiagnosticId::kLineTooLong);
    line.Append(continuation);
  }
  ++s.LineNumber;
  return true;
}

bool ReadSourceLineInPlace(SourceReader& r, ScanState& s, LineView& line) {
  // In place only when the CR is in the block and is not its last byte:
  // taking the LF after it must not read the next block over the line.
  if (r.Pos != r.End) {
    const std::size_t last = (r.End - 1) / 64;
    const std::size_t cr = NextBit(r.CrBits.get(), r.Pos, last, r.End);
    if (cr + 1 < r.End) {
      const unsigned char* start = r.Block.get() + r.Pos;
      const std::size_t span = cr - r.Pos;
      const int count = span < static_cast<std::size_t>(Text::kMax) ? static_cast<int>(span) : Text::kMax;
      if (count == 0 || start[count - 1] != '\\') {
        const std::size_t backslash = NextBit(r.BackslashBits.get(), r.Pos, cr / 64, cr) - r.Pos;
        r.Pos = cr + 1;
        if (r.Block[r.Pos] == kLF) ++r.Pos;
        ++s.LineNumber;
        line = {start, count, false, backslash < static_cast<std::size_t>(count) ? static_cast<int>(backslash) : count};
        return true;
      }
    }
  }
  if (!ReadSourceLine(r, s)) return false;
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true, 0};
  return true;
}

std::size_t SkipPlainLines(SourceReader& r, ScanState& s) {
  if (r.End - r.Pos < 2) return 0;
  // The lines whose CR stands before the first backslash and before the
  // block's last byte (whose LF could not be taken without reading on).
  const std::size_t last = (r.End - 1) / 64;
  const std::size_t limit = NextBit(r.BackslashBits.get(), r.Pos, last, r.End - 1);
  std::size_t last_cr = 0;
#ifdef HELPC_HAVE_X86_VECTORS
  const std::size_t count = CpuHasPopcnt() ? CountCrsPopcnt(r.CrBits.get(), r.Pos, limit, last_cr)
                                           : CountCrsPortable(r.CrBits.get(), r.Pos, limit, last_cr);
#else
  const std::size_t count = CountCrsPortable(r.CrBits.get(), r.Pos, limit, last_cr);
#endif
  if (count == 0) return 0;
  r.Pos = last_cr + 1;
  if (r.Block[r.Pos] == kLF) ++r.Pos;
  s.LineNumber += static_cast<std::int64_t>(count);
  return count;
}

void PutInCurrentLine(ScanState& s, LineView& line) {
  if (line.InCurrentLine) return;
  s.CurrentLine.Clear();
  s.CurrentLine.Append({reinterpret_cast<const char*>(line.Chars), static_cast<std::size_t>(line.Count)});
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true, line.BackslashFrom};
}

}  // namespace helpc
