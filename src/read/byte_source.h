// Where the reader takes a help file's bytes from: a file opened by its name
// and read with positioned reads, a block at a time as the reader asks for
// it, or bytes in memory that the caller owns and the reader only borrows.
// Either way the reader keeps only what it asked for, so that its memory
// does not grow with the size of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ground/records.h"

namespace helpc::read {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size of the bytes, fixed when the source was opened.
  virtual std::uint64_t Size() const = 0;
  // Fills `out` with the bytes from `offset` on; false when they cannot be
  // read, the reason then in Problem(). The range lies within Size().
  virtual bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const = 0;
  // The reason of the first read that failed, or empty.
  const std::string& Problem() const { return FirstProblem; }
  // Whether a read found the bytes no longer those the source was opened
  // on (a file written, cut or grown since): every read from then on fails.
  bool Changed() const { return ChangedSeen; }
  // Records that the bytes read are not those that were checked when the
  // source was opened, though the read itself did not tell.
  void MarkChanged() const { FailChanged(); }

 protected:
  bool Fail(std::string why) const {
    if (FirstProblem.empty()) FirstProblem = std::move(why);
    return false;
  }
  bool FailChanged() const {
    ChangedSeen = true;
    return Fail("the file changed since it was opened");
  }

 private:
  mutable std::string FirstProblem;
  mutable bool ChangedSeen = false;
};

// Bytes in memory, borrowed: they must outlive the source and whatever was
// read from it.
class BorrowedBytes final : public ByteSource {
 public:
  explicit BorrowedBytes(std::span<const unsigned char> bytes) : Bytes(bytes) {}
  std::uint64_t Size() const override { return Bytes.size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override;

 private:
  std::span<const unsigned char> Bytes;
};

// The most bytes a help file can hold: 4000 bodies of 64000 bytes, the
// largest tables and the trailer.
inline constexpr std::uint64_t kMaxHelpFileSize =
    std::uint64_t{kMaxSections} * kMaxBodySize + kMaxAreas * kAreaEntrySize + kMaxSections * kSectionEntrySize + kTrailerSize;

// Why the reader refuses an open file before reading a byte of it: it is no
// regular file (a folder, a FIFO, a device, which could block a read or give
// bytes without end), or it is larger than a help file can be. Nothing when
// it takes it; the system's reason when it cannot tell.
std::optional<std::string> RefusedFile(std::FILE* file);

// A file opened by its name (UTF-8 on Windows), read with positioned reads,
// a block at a time as asked. Each read checks that the file is still the
// one that was opened, of the same size and not written since; where it is
// not, the read fails and the source is Changed(). It is opened without
// waiting (a FIFO with no writer does not block) and refused as RefusedFile
// says. Null with `problem` set to the reason when the file cannot be read.
std::unique_ptr<ByteSource> OpenFileBytes(const std::string& name, std::string& problem);

// The same for a file the caller has open (its stream stays the caller's):
// read through a descriptor of its own.
std::unique_ptr<ByteSource> OpenFileBytes(std::FILE* file, std::string& problem);

}  // namespace helpc::read
