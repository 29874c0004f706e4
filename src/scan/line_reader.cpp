#include "scan/line_reader.h"

#include <cstring>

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
  if (!r.Block) r.Block = std::make_unique<unsigned char[]>(SourceReader::kBlockSize);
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

bool ReadSourceLineInPlace(SourceReader& r, ScanState& s, LineView& line) {
  const unsigned char* start = r.Block.get() + r.Pos;
  const std::size_t avail = r.End - r.Pos;
  const auto* cr = avail != 0 ? static_cast<const unsigned char*>(std::memchr(start, kCR, avail)) : nullptr;
  // In place only when the CR is not the last byte of the block: taking
  // the LF after it must not read the next block over the line.
  if (cr != nullptr && cr + 1 != start + avail) {
    const std::size_t span = static_cast<std::size_t>(cr - start);
    const int count = span < static_cast<std::size_t>(Text::kMax) ? static_cast<int>(span) : Text::kMax;
    if (count == 0 || start[count - 1] != '\\') {
      r.Pos += span + 1;
      if (r.Block[r.Pos] == kLF) ++r.Pos;
      ++s.LineNumber;
      line = {start, count, false};
      return true;
    }
  }
  if (!ReadSourceLine(r, s)) return false;
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true};
  return true;
}

void PutInCurrentLine(ScanState& s, LineView& line) {
  if (line.InCurrentLine) return;
  s.CurrentLine.Clear();
  s.CurrentLine.Append({reinterpret_cast<const char*>(line.Chars), static_cast<std::size_t>(line.Count)});
  line = {s.CurrentLine.Chars, s.CurrentLine.Count, true};
}

}  // namespace helpc
