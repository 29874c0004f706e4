// Does the input and output of a compile and nothing else, to show what
// the file format's own writes cost beside the work of the compile.
//
//   replay_io SOURCE HELPFILE OUTPUT
//
// HELPFILE is the help file that helpc wrote for SOURCE; its tables give
// the size of every section body. OUTPUT then gets the system calls that
// helpc makes for that compile, in the same order: opened without emptying,
// locked, emptied; SOURCE read to its end in 64 KiB reads; SOURCE read
// again, with each body written in one write as soon as as much of SOURCE
// has been read again as the bodies so far stand for; the area table, the
// section table and the trailer in one write each; closed. The bytes
// written are all 'x', so OUTPUT is not a help file: only the number and
// size of the writes match.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ground/records.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

[[noreturn]] void Fail(const char* what, const char* name) {
  std::perror(name);
  std::fprintf(stderr, "replay_io: %s failed\n", what);
  std::exit(1);
}

// The sizes of the writes helpc made: each body, then the three tables.
std::vector<std::size_t> WriteSizes(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) Fail("open", name);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(helpc::kTrailerSize)) Fail("fstat", name);
  unsigned char trailer_bytes[helpc::kTrailerSize];
  if (pread(fd, trailer_bytes, sizeof trailer_bytes, st.st_size - static_cast<off_t>(sizeof trailer_bytes)) !=
      static_cast<ssize_t>(sizeof trailer_bytes)) {
    Fail("read of the trailer", name);
  }
  const helpc::HelpTrailer trailer = helpc::DecodeTrailer(trailer_bytes);
  const std::size_t sections = static_cast<std::size_t>(trailer.LastSection + 1);
  std::vector<unsigned char> table(sections * helpc::kSectionEntrySize);
  const off_t at = static_cast<off_t>(trailer.AreaTablePosition + helpc::kAreaEntrySize * trailer.AreaCount);
  if (pread(fd, table.data(), table.size(), at) != static_cast<ssize_t>(table.size())) Fail("read of the table", name);
  close(fd);
  std::vector<std::size_t> sizes;
  for (std::size_t s = 0; s < sections; ++s) {
    sizes.push_back(helpc::DecodeSectionEntry(table.data() + s * helpc::kSectionEntrySize).BodySize);
  }
  sizes.push_back(helpc::kAreaEntrySize * trailer.AreaCount);
  sizes.push_back(table.size());
  sizes.push_back(helpc::kTrailerSize);
  return sizes;
}

void WriteAll(int fd, const unsigned char* bytes, std::size_t n, const char* name) {
  if (write(fd, bytes, n) != static_cast<ssize_t>(n)) Fail("write", name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: replay_io SOURCE HELPFILE OUTPUT\n");
    return 2;
  }
  const char* source = argv[1];
  const char* output = argv[3];
  const std::vector<std::size_t> sizes = WriteSizes(argv[2]);
  const std::size_t bodies = sizes.size() - 3;
  std::uint64_t body_bytes = 0;
  for (std::size_t s = 0; s < bodies; ++s) body_bytes += sizes[s];

  std::vector<unsigned char> block(kBlock);
  std::vector<unsigned char> body(helpc::kMaxBodySize, 'x');
  int in = open(source, O_RDONLY);
  if (in < 0) Fail("open", source);
  struct stat source_stat;
  if (fstat(in, &source_stat) != 0) Fail("fstat", source);
  const int out = open(output, O_WRONLY | O_CREAT, 0666);
  if (out < 0) Fail("open", output);
  struct stat output_stat;
  if (fstat(out, &output_stat) != 0) Fail("fstat", output);
  if (flock(out, LOCK_EX | LOCK_NB) != 0) Fail("flock", output);
  if (ftruncate(out, 0) != 0) Fail("ftruncate", output);

  // The first read.
  std::uint64_t source_bytes = 0;
  for (;;) {
    const ssize_t n = read(in, block.data(), kBlock);
    if (n < 0) Fail("read", source);
    if (n == 0) break;
    source_bytes += static_cast<std::uint64_t>(n);
  }
  close(in);

  // The second read, with the bodies.
  in = open(source, O_RDONLY);
  if (in < 0) Fail("open", source);
  std::uint64_t reread = 0, written = 0;
  std::size_t next = 0;
  for (;;) {
    const ssize_t n = read(in, block.data(), kBlock);
    if (n < 0) Fail("read", source);
    if (n == 0) break;
    reread += static_cast<std::uint64_t>(n);
    while (next < bodies && (written + sizes[next]) * source_bytes <= reread * body_bytes) {
      WriteAll(out, body.data(), sizes[next], output);
      written += sizes[next++];
    }
  }
  close(in);
  for (; next < sizes.size(); ++next) WriteAll(out, body.data(), sizes[next], output);
  if (close(out) != 0) Fail("close", output);
  return 0;
}
