#include "scan/line_reader.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ground/diagnostics.h"

namespace helpc {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kCtrlZ = 26;

bool Fill(SourceReader& r) {
  if (r.Eof || r.Error) return false;
  r.Pos = 0;
  r.End = std::fread(r.Block.get(), 1, SourceReader::kBlockSize, r.File);
  if (r.End != 0) {
    // A ^Z ends the text: the block is cut there once, so that the lines
    // need not be searched for it, and nothing more is read.
    const void* z = std::memchr(r.Block.get(), kCtrlZ, r.End);
    if (z != nullptr) {
      r.End = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - r.Block.get());
      r.Eof = true;
    }
    return r.End != 0;
  }
  if (std::ferror(r.File)) {
    r.Error = true;
  } else {
    r.Eof = true;
  }
  return false;
}

// The next byte without taking it, or -1 at the end of the file.
int Peek(SourceReader& r) {
  if (r.Pos == r.End && !Fill(r)) return -1;
  return r.Block[r.Pos];
}

}  // namespace

void AttachSource(SourceReader& r, std::FILE* file, std::string name) {
  CloseSource(r);
  if (!r.Block) r.Block = std::make_unique<unsigned char[]>(SourceReader::kBlockSize + SourceReader::kBlockSlack);
  // The reader does its own blocking; a second buffer would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  r.File = file;
  r.Name = std::move(name);
  r.Pos = r.End = 0;
  r.Eof = r.Error = false;
}

void CloseSource(SourceReader& r) {
  if (r.File != nullptr) std::fclose(r.File);
  r.File = nullptr;
}

bool SourceAtEnd(SourceReader& r) { return Peek(r) == -1; }

void ReadPhysicalLine(SourceReader& r, Text& line) {
  line.Clear();
  while (r.Pos != r.End || Fill(r)) {
    const unsigned char* start = r.Block.get() + r.Pos;
    const std::size_t avail = r.End - r.Pos;
    const auto* cr = static_cast<const unsigned char*>(std::memchr(start, kCR, avail));
    const std::size_t span = cr != nullptr ? static_cast<std::size_t>(cr - start) : avail;
    const std::size_t room = static_cast<std::size_t>(Text::kMax - line.Count);
    line.Append({reinterpret_cast<const char*>(start), span < room ? span : room});
    r.Pos += span;
    if (cr != nullptr) {
      ++r.Pos;
      if (Peek(r) == kLF) ++r.Pos;
      return;
    }
  }
}

bool ReadSourceLine(SourceReader& r, ScanState& s) {
  if (SourceAtEnd(r)) {
    if (r.Error) Fatal(s, "Error on input file");
    return false;
  }
  ReadPhysicalLine(r, s.CurrentLine);
  if (r.Error) Fatal(s, "Error on input file");
  Text& line = s.CurrentLine;
  while (!line.Empty() && line.Last() == '\\') {
    if (SourceAtEnd(r)) {
      if (r.Error) FailUnchecked("cannot read " + r.Name);
      Fatal(s, "Missing continuation line");
    }
    Text continuation;
    ReadPhysicalLine(r, continuation);
    if (r.Error) FailUnchecked("cannot read " + r.Name);
    line.Pop();
    if (line.Length() + continuation.Length() > Text::kMax) Fatal(s, "Line longer than 255");
    line.Append(continuation);
  }
  ++s.LineNumber;
  return true;
}

namespace {

// The offset of the first CR in [0, avail), or avail when there is none;
// `backslash` receives the offset of the first backslash before it (the
// CR's offset, or avail, when there is none). The block's slack lets every
// 16-byte compare start anywhere before the end.
std::size_t FindLineEnd(const unsigned char* start, std::size_t avail, std::size_t& backslash) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
  const __m128i bs = _mm_set1_epi8('\\');
  std::size_t first_backslash = avail;
  for (std::size_t k = 0; k < avail; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + k));
    const unsigned at_cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    const unsigned at_bs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bs)));
    if ((at_cr | at_bs) == 0) continue;
    if (at_bs != 0 && first_backslash == avail) first_backslash = k + static_cast<std::size_t>(__builtin_ctz(at_bs));
    if (at_cr != 0) {
      std::size_t end = k + static_cast<std::size_t>(__builtin_ctz(at_cr));
      if (end > avail) end = avail;  // a CR in the slack is none
      backslash = first_backslash < end ? first_backslash : end;
      return end;
    }
  }
  backslash = first_backslash < avail ? first_backslash : avail;
  return avail;
#else
  const void* cr = std::memchr(start, kCR, avail);
  const std::size_t end = cr != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - start) : avail;
  const void* bs = std::memchr(start, '\\', end);
  backslash = bs != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(bs) - start) : end;
  return end;
#endif
}

}  // namespace

bool ReadSourceLineInPlace(SourceReader& r, ScanState& s, LineView& line) {
  const unsigned char* start = r.Block.get() + r.Pos;
  const std::size_t avail = r.End - r.Pos;
  std::size_t backslash = 0;
  const std::size_t span = FindLineEnd(start, avail, backslash);
  // In place only when the CR is there and is not the last byte of the
  // block: taking the LF after it must not read the next block over the
  // line.
  if (span + 1 < avail) {
    const int count = span < static_cast<std::size_t>(Text::kMax) ? static_cast<int>(span) : Text::kMax;
    if (count == 0 || start[count - 1] != '\\') {
      r.Pos += span + 1;
      if (r.Block[r.Pos] == kLF) ++r.Pos;
      ++s.LineNumber;
      line = {start, count, false, backslash < static_cast<std::size_t>(count) ? static_cast<int>(backslash) : count};
      return true;
    }
  }
  if (!ReadSourceLine(r, s)) return false;
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true, 0};
  return true;
}

void PutInCurrentLine(ScanState& s, LineView& line) {
  if (line.InCurrentLine) return;
  s.CurrentLine.Clear();
  s.CurrentLine.Append({reinterpret_cast<const char*>(line.Chars), static_cast<std::size_t>(line.Count)});
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true, 0};
}

}  // namespace helpc
