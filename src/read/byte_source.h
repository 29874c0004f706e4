// Where the reader takes a help file's bytes from: a file opened by its name
// and read with positioned reads, a block at a time as the reader asks for
// it, or bytes in memory that the caller owns and the reader only borrows.
// Either way the reader keeps only what it asked for, so that its memory
// does not grow with the size of the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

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

 protected:
  bool Fail(std::string why) const {
    if (FirstProblem.empty()) FirstProblem = std::move(why);
    return false;
  }

 private:
  mutable std::string FirstProblem;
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

// A file opened by its name (UTF-8 on Windows). A regular file is read with
// positioned reads, a block at a time as asked; anything else (a pipe, a
// device) cannot be read twice, and is read whole into memory at once.
// Null with `problem` set to the reason when the file cannot be read.
std::unique_ptr<ByteSource> OpenFileBytes(const std::string& name, std::string& problem);

// The same for a file the caller has open (its stream stays the caller's):
// read through a descriptor of its own.
std::unique_ptr<ByteSource> OpenFileBytes(std::FILE* file, std::string& problem);

}  // namespace helpc::read
