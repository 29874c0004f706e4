// The one whole-file read and the one file identity: what is read, what is
// refused and why, and which names are one file.
#include "ground/file_system.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace helpc {
namespace {

using test_support::TempDir;

// The stream is a temporary, destroyed at the end of the statement, which flushes and closes it,
// so the bytes are in the file before the caller opens it again.
void Write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The i / 251 term keeps the bytes from repeating every 256, so a block read twice or out of place
// shows up. Byte 0 is 0, but byte 256 is (1792 + 1) & 0xff = 1 and byte 65536 is (458752 + 261) &
// 0xff = 5.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

TEST(ReadWholeFile, ReadsOrRefusesBeforeAByte) {
  TempDir dir;
  const std::string small = (dir / "small.txt").string(), large = (dir / "large.txt").string();
  const std::string fifo = (dir / "nowriter.fifo").string(), folder = (dir / "folder").string();
  Write(small, "hello");
  Write(large, Pattern(200000));  // several blocks of a read
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Row {
    std::string Name;
    std::uint64_t Limit;
    FileRefusal Refusal;
    std::string Bytes;  // what is read when it is not refused
  };
  // The limit is inclusive: five bytes pass under 5 and are refused under 4. UINT64_MAX rules out
  // a refusal for size, so those rows turn on the kind of file or on its absence.
  const Row rows[] = {
      {small, 5, FileRefusal::kNone, "hello"},
      {small, 4, FileRefusal::kTooLarge, ""},
      {small, 0, FileRefusal::kTooLarge, ""},
      {large, 200000, FileRefusal::kNone, Pattern(200000)},
      {large, 199999, FileRefusal::kTooLarge, ""},
      {fifo, UINT64_MAX, FileRefusal::kNotRegular, ""},  // not waited on for a writer
      {"/dev/zero", UINT64_MAX, FileRefusal::kNotRegular, ""},
      {folder, UINT64_MAX, FileRefusal::kFolder, ""},
      {(dir / "none.txt").string(), UINT64_MAX, FileRefusal::kUnknown, ""},
  };
  for (const Row& row : rows) {
    // The old content must be gone in every row: replaced, not appended to, by a read, and cleared
    // by a refusal.
    std::string bytes = "left over", problem;
    FileRefusal refusal = FileRefusal::kNone;
    const bool read = ReadWholeFile(row.Name, row.Limit, bytes, refusal, problem);
    EXPECT_EQ(read, row.Refusal == FileRefusal::kNone) << row.Name << " " << row.Limit;
    EXPECT_EQ(refusal, row.Refusal) << row.Name << " " << row.Limit;
    EXPECT_EQ(bytes, row.Bytes) << row.Name << " " << row.Limit;
    // Only the missing file has a system reason to report; a refusal by kind or size leaves the
    // problem empty.
    EXPECT_EQ(problem, row.Refusal == FileRefusal::kUnknown ? std::strerror(ENOENT) : "") << row.Name;
  }
  // The "x" must not appear in these two results, as the caller's text is used for kTooLarge
  // alone.
  EXPECT_EQ(RefusalReason(FileRefusal::kFolder, "x"), std::strerror(EISDIR));
  EXPECT_EQ(RefusalReason(FileRefusal::kNotRegular, "x"), "not a regular file");
  EXPECT_EQ(RefusalReason(FileRefusal::kTooLarge, "too large for this"), "too large for this");
}

TEST(ReadFileStart, TakesTheFirstBytesOfAnySize) {
  TempDir dir;
  const std::string small = (dir / "small.txt").string(), large = (dir / "large.txt").string();
  Write(small, "hello");
  Write(large, Pattern(200000));
  const struct {
    std::string Name;
    std::uint64_t Most;
    std::string Bytes;
  } rows[] = {
      {small, 65536, "hello"},
      {small, 3, "hel"},
      {large, 65536, Pattern(200000).substr(0, 65536)},
      {large, 70000, Pattern(200000).substr(0, 70000)},  // within the second block
  };
  for (const auto& row : rows) {
    std::string bytes, problem;
    FileRefusal refusal = FileRefusal::kUnknown;
    EXPECT_TRUE(ReadFileStart(row.Name, row.Most, bytes, refusal, problem)) << row.Name << " " << row.Most;
    EXPECT_EQ(bytes, row.Bytes) << row.Name << " " << row.Most;
  }
  std::string bytes, problem;
  FileRefusal refusal = FileRefusal::kNone;
  // Ten bytes could be had from this device at once, but its kind is still refused, whatever the
  // count asked for.
  EXPECT_FALSE(ReadFileStart("/dev/zero", 10, bytes, refusal, problem));
  EXPECT_EQ(refusal, FileRefusal::kNotRegular);
}

// Two names of one file (a hard link, a path through a folder) are one
// file by their identity, by name or by descriptor; a copy is another.
TEST(FileIdentity, TellsOneFileFromAnother) {
  TempDir dir;
  const std::string a = (dir / "a.txt").string(), link = (dir / "link.txt").string();
  const std::string copy = (dir / "copy.txt").string();
  // Equal content and equal size leave only the device and file number to tell the two apart.
  Write(a, "same bytes");
  Write(copy, "same bytes");
  // The leading :: is needed because the local string named link hides the function.
  ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
  // Checks with EXPECT, since a failing ASSERT returns without a value and cannot stand in a
  // lambda that returns an identity.
  const auto by_descriptor = [](const std::string& name) {
    FileIdentity identity;
    const int fd = OpenToRead(name);
    EXPECT_GE(fd, 0) << name;
    EXPECT_EQ(RefusalOf(fd, UINT64_MAX, &identity), FileRefusal::kNone);
    close(fd);
    return identity;
  };
  FileIdentity named;
  ASSERT_TRUE(PlatformFiles().IdentifyByName((dir / "." / "a.txt").string(), named));
  EXPECT_TRUE(SameFile(by_descriptor(a), named));
  EXPECT_TRUE(SameFile(by_descriptor(a), by_descriptor(link)));
  EXPECT_FALSE(SameFile(by_descriptor(a), by_descriptor(copy)));
  EXPECT_TRUE(named.Regular);
  EXPECT_EQ(named.Size, 10u);
}

}  // namespace
}  // namespace helpc
#endif
