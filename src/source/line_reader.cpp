/*
 * Reads a source file in blocks and turns its lines into logical ones. ReadSourceLine puts a
 * physical line into CurrentLine and appends the next for as long as the text ends in a backslash.
 * All reading goes through Fill, which shares pos, end, eof and error with its callers.
 * AttachSource must come first.
 */
#include "source/line_reader.h"

#include <cstring>

#include "driver/diagnostics.h"
#include "driver/state.h"

namespace helpc {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kCtrlZ = 26;

// Replaces the used-up block and returns true only when the new one holds at least one byte. After
// a false result pos equals end, so later calls come back here and the eof or error flag stops
// them.
bool Fill(SourceReader& r) {
  if (r.eof || r.error) return false;
  r.pos = 0;
  r.end = std::fread(r.block.get(), 1, SourceReader::kBlockSize, r.file);
  if (r.end != 0) {
    // A ^Z ends the text: the block is cut there once, so that the lines
    // need not be searched for it, and nothing more is read.
    const void* z = std::memchr(r.block.get(), kCtrlZ, r.end);
    if (z != nullptr) {
      r.end = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - r.block.get());
      r.eof = true;
    }
    return r.end != 0;
  }
  if (std::ferror(r.file)) {
    r.error = true;
  } else {
    r.eof = true;
  }
  return false;
}

// The next byte without taking it, or -1 at the end of the file.
int Peek(SourceReader& r) {
  if (r.pos == r.end && !Fill(r)) return -1;
  return r.block[r.pos];
}

}  // namespace

void AttachSource(SourceReader& r, std::FILE* file, std::string name) {
  CloseSource(r);
  if (!r.block) r.block = std::make_unique<unsigned char[]>(SourceReader::kBlockSize);
  // The reader does its own blocking; a second buffer would only copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  r.file = file;
  r.name = std::move(name);
  r.pos = r.end = 0;
  r.eof = r.error = false;
}

void CloseSource(SourceReader& r) {
  if (r.file != nullptr) std::fclose(r.file);
  r.file = nullptr;
}

bool SourceAtEnd(SourceReader& r) { return Peek(r) == -1; }

void ReadPhysicalLine(SourceReader& r, Text& line) {
  line.Clear();
  while (r.pos != r.end || Fill(r)) {
    const unsigned char* start = r.block.get() + r.pos;
    const std::size_t avail = r.end - r.pos;
    const auto* cr = static_cast<const unsigned char*>(std::memchr(start, kCR, avail));
    const std::size_t span = cr != nullptr ? static_cast<std::size_t>(cr - start) : avail;
    // Text beyond kMax bytes is dropped, yet pos still moves over the whole span, so the next line
    // starts in the right place.
    const std::size_t room = static_cast<std::size_t>(Text::kMax - line.n);
    line.Append({reinterpret_cast<const char*>(start), span < room ? span : room});
    r.pos += span;
    if (cr != nullptr) {
      ++r.pos;
      // Peek refills the block when the CR was its last byte, so an LF that opens the next block
      // is still skipped.
      if (Peek(r) == kLF) ++r.pos;
      return;
    }
  }
}

bool ReadSourceLine(Compiler& c) {
  SourceReader& r = c.Source;
  if (SourceAtEnd(r)) {
    if (r.error) Fatal(c, "Error on input file");
    return false;
  }
  ReadPhysicalLine(r, c.CurrentLine);
  if (r.error) Fatal(c, "Error on input file");
  Text& line = c.CurrentLine;
  while (!line.Empty() && line.Last() == '\\') {
    if (SourceAtEnd(r)) {
      if (r.error) FailUnchecked("cannot read " + r.name);
      Fatal(c, "Missing continuation line");
    }
    Text continuation;
    ReadPhysicalLine(r, continuation);
    if (r.error) FailUnchecked("cannot read " + r.name);
    line.Pop();
    // The backslash is already gone: 200 characters ending in one leave 199, so with kMax at 255
    // another 56 fit and 57 do not.
    if (line.Length() + continuation.Length() > Text::kMax) Fatal(c, "Line longer than 255");
    line.Append(continuation);
  }
  ++c.LineNumber;
  return true;
}

}  // namespace helpc
