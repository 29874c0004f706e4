#include "scan/line_reader.h"

#include <cstring>

#include "ground/diagnostics.h"

namespace helpc {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kCtrlZ = 26;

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

// The first read keeps the print of the block just read, the second
// compares it with the first read's at its place.
void NoteBlock(SourceReader& r) {
  const SourceReader::BlockPrint print{r.End, HashBlock(r.Block.get(), r.End)};
  if (!r.Rereading) {
    r.FirstRead.push_back(print);
    return;
  }
  if (r.Compared >= r.FirstRead.size() || !(r.FirstRead[r.Compared] == print)) SourceChanged(r);
  ++r.Compared;
}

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
    NoteBlock(r);
    return r.End != 0;
  }
  if (std::ferror(r.File)) {
    r.Error = true;
  } else {
    r.Eof = true;
    if (r.Rereading && r.Compared != r.FirstRead.size()) SourceChanged(r);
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
  if (!r.Block) r.Block = std::make_unique<unsigned char[]>(SourceReader::kBlockSize);
  // The reader does its own blocking; a second buffer would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  r.File = file;
  r.Name = std::move(name);
  r.Pos = r.End = 0;
  r.Eof = r.Error = false;
  r.FirstRead.clear();
  r.Rereading = false;
  r.Compared = 0;
}

void ReattachSource(SourceReader& r, std::FILE* file) {
  std::vector<SourceReader::BlockPrint> first = std::move(r.FirstRead);
  AttachSource(r, file, std::move(r.Name));
  r.FirstRead = std::move(first);
  r.Rereading = true;
}

void EndReread(SourceReader& r) {
  if (r.Compared != r.FirstRead.size()) SourceChanged(r);
}

void SourceChanged(const SourceReader& r) { throw UncheckedFailure{r.Name + " changed between the two passes"}; }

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

}  // namespace helpc
