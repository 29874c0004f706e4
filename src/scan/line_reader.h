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
#include <vector>

#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc {

// The open help source, read in large blocks.
//
// The second pass must read the very text that the first pass read: each
// block the first read takes in leaves its length and a 64-bit hash of its
// bytes, and each block the second read takes in is compared with the
// print of the block at the same place before any line of it is handed
// on. So a source that is replaced, rewritten, or gives other bytes when
// read again (a pipe, a FIFO written once) stops the run before the second
// pass works on a text that the first did not check.
struct SourceReader {
  static constexpr std::size_t kBlockSize = 64 * 1024;

  struct BlockPrint {
    std::size_t Length = 0;
    std::uint64_t Hash = 0;
    bool operator==(const BlockPrint&) const = default;
  };

  std::FILE* File = nullptr;
  std::string Name;  // for the report of an unchecked failure
  std::unique_ptr<unsigned char[]> Block;
  std::size_t Pos = 0;
  std::size_t End = 0;
  bool Eof = false;
  bool Error = false;

  std::vector<BlockPrint> FirstRead;  // the blocks of the first read
  bool Rereading = false;             // the second read compares with them
  std::size_t Compared = 0;           // the blocks of the second read so far
};

// Takes over an open file and reads it from its start, keeping the print of
// every block it reads.
void AttachSource(SourceReader& r, std::FILE* file, std::string name);

// Takes over the source opened again for the second pass and reads it from
// its start; each block must match the first read's block at its place.
// The run ends as an unchecked failure, "NAME changed between the two
// passes", at the first one that does not, and at the end of the file when
// the first read had more.
void ReattachSource(SourceReader& r, std::FILE* file);

// After the second pass: it must have read as many blocks as the first.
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

}  // namespace helpc
