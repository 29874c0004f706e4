// The source line reader: physical lines, continuation lines and logical
// lines of the help source.
//
// A physical line ends at a CR, which takes one LF right after it along; an
// LF anywhere else is an ordinary character. A ^Z ends the text. A physical
// line keeps its first 255 characters. A line that ends in a backslash goes
// on in the next physical line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc {

// The open help source, read in large blocks.
//
// The second pass must read the very text that the first pass read: each
// stretch of up to kStretchBlocks blocks that the first read takes in
// leaves its number of blocks and a 64-bit hash of its blocks' lengths and
// hashes; the second read takes in a whole stretch, block by block, before
// any line of it is handed on, and compares it with the print of the
// stretch at the same place. So a source that is replaced, rewritten, or
// gives other bytes when read again (a pipe, a FIFO written once) stops
// the run before the second pass works on a text that the first did not
// check. The prints take 32 bytes for each MiB of the source (128 KiB for
// 4 GiB) and the blocks read ahead 650 KiB: the count of prints is the
// source's size over the stretch's, so both can stay this small only
// together, and neither could be constant without reading the source a
// third time.
// Where one physical line lies in the source: the byte it starts at, the
// bytes before its line end, and how many of them the reader keeps (the
// first 255).
struct PhysicalLine {
  std::uint64_t Start = 0;
  std::uint64_t Span = 0;
  std::uint32_t Kept = 0;
};

struct SourceReader {
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Bytes after the block that the marking of a block's last 64 bytes may
  // read (never a character of the source).
  static constexpr std::size_t kBlockSlack = 64;
  static constexpr std::size_t kBlockWords = kBlockSize / 64;
  static constexpr std::size_t kStretchBlocks = 8;

  struct StretchPrint {
    std::uint64_t Blocks = 0;
    std::uint64_t Hash = 0;
    bool operator==(const StretchPrint&) const = default;
  };

  // A block read ahead by the second read, with its marks.
  struct AheadBlock {
    std::unique_ptr<unsigned char[]> Block;
    std::unique_ptr<std::uint64_t[]> CrBits;
    std::unique_ptr<std::uint64_t[]> BackslashBits;
    std::size_t End = 0;
  };

  // The source is an open file, or bytes in memory that the reader borrows
  // (File null).
  std::FILE* File = nullptr;
  const unsigned char* Memory = nullptr;
  std::size_t MemorySize = 0;
  std::size_t MemoryPos = 0;
  std::string Name;  // for the report of an unchecked failure
  std::unique_ptr<unsigned char[]> Block;
  // Where the block's CRs and backslashes stand, one bit per byte (bit k of
  // word w for byte 64 w + k), for the bytes before End; the words after
  // are zero. Set when the block is read.
  std::unique_ptr<std::uint64_t[]> CrBits;
  std::unique_ptr<std::uint64_t[]> BackslashBits;
  std::size_t Pos = 0;
  std::size_t End = 0;
  std::uint64_t BlockStart = 0;  // the source offset of the block's first byte
  bool Eof = false;
  bool Error = false;
  // Blocks are marked and hashed with AVX2 (where the processor has it;
  // both reads of a run take the same way).
  bool UseAvx2 = false;

  std::vector<StretchPrint> FirstRead;  // the stretches of the first read
  StretchPrint Stretch;                 // the first read's stretch being read
  bool Rereading = false;               // the second read compares with them
  std::size_t Compared = 0;             // the stretches of the second read so far
  // The stretch that the second read has compared and hands on block by
  // block: blocks AheadNext to AheadCount - 1 of Ahead are still to come;
  // AheadEof when the stretch ended at a ^Z.
  std::vector<AheadBlock> Ahead;
  std::size_t AheadNext = 0;
  std::size_t AheadCount = 0;
  bool AheadEof = false;

  // When set, ReadSourceLine puts here where each physical line of the
  // logical line it reads lies, in order (also those of a line that ends
  // the run as a fatal error).
  std::vector<PhysicalLine>* Layout = nullptr;
};

// Takes over an open file and reads it from its start, keeping the print of
// every block it reads.
void AttachSource(SourceReader& r, std::FILE* file, std::string name);

// Reads the source from `bytes`, which must outlive the reading.
void AttachSource(SourceReader& r, std::string_view bytes, std::string name);

// Takes over the source opened again for the second pass and reads it from
// its start; each stretch must match the first read's stretch at its place
// before any of it is used. The run ends as an unchecked failure, "NAME
// changed between the two passes", at the first one that does not, and at
// the end of the file when the first read had more.
void ReattachSource(SourceReader& r, std::FILE* file);
void ReattachSource(SourceReader& r, std::string_view bytes);

// After the second pass: it must have read as many stretches as the first.
void EndReread(SourceReader& r);

// Ends the run: the source does not give the text that the first pass read.
[[noreturn]] void SourceChanged(const SourceReader& r);

void CloseSource(SourceReader& r);

// True when no character is left before the end of the file or a ^Z (or
// reading failed; `Error` tells).
bool SourceAtEnd(SourceReader& r);

// Reads the next physical line, cut to 255 characters, into `line`.
void ReadPhysicalLine(SourceReader& r, Text& line);

// Puts the next logical line into the scan state's CurrentLine and counts it
// in LineNumber; false when the help source is at its end.
bool ReadSourceLine(SourceReader& r, ScanState& s);

// A logical line where it lies: in the reader's block, or in CurrentLine.
struct LineView {
  const unsigned char* Chars = nullptr;
  int Count = 0;
  bool InCurrentLine = false;  // Chars is CurrentLine.Chars
  // No backslash stands before this offset: where a search for escapes
  // may start (0 for a line that was not searched).
  int BackslashFrom = 0;
};

// Has the blocks that the second read takes a stretch into, when it has
// not yet (the second read has them when it first needs them): a reader
// on a thread of its own is given them before it starts.
void HaveReadAhead(SourceReader& r);

// As ReadSourceLine, but a line that stands whole in the block (a physical
// line with its line end there, not continued) is left where it lies and
// CurrentLine is not touched; the view holds until the next read. Every
// other line (one that spans two blocks or is joined from several) is read
// into CurrentLine by ReadSourceLine.
bool ReadSourceLineInPlace(SourceReader& r, ScanState& s, LineView& line);

// Goes over the lines from the read position on that hold no backslash
// (body lines with nothing to check) and end in the block, counting each in
// LineNumber, as pass 1 reads them once the lines are not kept any more;
// stops before the first line that holds a backslash or spans the block.
// The number of lines gone over.
std::size_t SkipPlainLines(SourceReader& r, ScanState& s);

// The first set bit at or after bit `from` of the block's bits, up to word
// `last`; `none` when there is none.
inline std::size_t NextBit(const std::uint64_t* bits, std::size_t from, std::size_t last, std::size_t none) {
  std::size_t w = from / 64;
  std::uint64_t m = bits[w] >> (from % 64);
  if (m != 0) return from + static_cast<std::size_t>(__builtin_ctzll(m));
  while (++w <= last) {
    if (bits[w] != 0) return 64 * w + static_cast<std::size_t>(__builtin_ctzll(bits[w]));
  }
  return none;
}

// Hands the lines from the read position on that SkipPlainLines goes over
// to `take(chars, count)`, each where it lies and cut to 255 characters,
// and counts each that `take` accepts in LineNumber; stops before the first
// line that `take` refuses (returns false for). The number of lines taken.
template <typename Take>
std::size_t TakePlainLines(SourceReader& r, ScanState& s, Take take) {
  if (r.End - r.Pos < 2) return 0;
  const unsigned char* block = r.Block.get();
  const std::size_t limit = NextBit(r.BackslashBits.get(), r.Pos, (r.End - 1) / 64, r.End - 1);
  const std::size_t last = limit == 0 ? 0 : (limit - 1) / 64;
  std::size_t taken = 0;
  std::size_t pos = r.Pos;
  for (;;) {
    const std::size_t cr = NextBit(r.CrBits.get(), pos, last, limit);
    if (cr >= limit) break;
    const std::size_t span = cr - pos;
    if (!take(block + pos, span < static_cast<std::size_t>(Text::kMax) ? static_cast<int>(span) : Text::kMax)) break;
    ++taken;
    pos = cr + 1;
    if (block[pos] == '\n') ++pos;
  }
  r.Pos = pos;
  s.LineNumber += static_cast<std::int64_t>(taken);
  return taken;
}

// Copies a line that lies in the block into CurrentLine, as the
// diagnostics print it, and points the view there.
void PutInCurrentLine(ScanState& s, LineView& line);

}  // namespace helpc
