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

#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc {

// The open help source, read in large blocks.
struct SourceReader {
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Bytes after the block that the marking of a block's last 64 bytes may
  // read (never a character of the source).
  static constexpr std::size_t kBlockSlack = 64;
  static constexpr std::size_t kBlockWords = kBlockSize / 64;

  std::FILE* File = nullptr;
  std::string Name;  // for the report of an unchecked failure
  std::unique_ptr<unsigned char[]> Block;
  // Where the block's CRs and backslashes stand, one bit per byte (bit k of
  // word w for byte 64 w + k), for the bytes before End; the words after
  // are zero. Set when the block is read.
  std::unique_ptr<std::uint64_t[]> CrBits;
  std::unique_ptr<std::uint64_t[]> BackslashBits;
  std::size_t Pos = 0;
  std::size_t End = 0;
  bool Eof = false;
  bool Error = false;
};

// Takes over an open file and reads it from its start.
void AttachSource(SourceReader& r, std::FILE* file, std::string name);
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

// Copies a line that lies in the block into CurrentLine, as the
// diagnostics print it, and points the view there.
void PutInCurrentLine(ScanState& s, LineView& line);

}  // namespace helpc
