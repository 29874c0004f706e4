/* The strict floor of a compile: the least input and output any compiler
 * of the format must do, and nothing else.
 *
 *   floor SOURCE BYTES OUTPUT
 *
 * Reads SOURCE twice, to its end, with read() in 64 KiB blocks (the two
 * passes), then opens OUTPUT with O_TRUNC (an old file is emptied, as the
 * compile empties its help file) and writes BYTES bytes into it from a
 * buffer of its own in 64 KiB writes (the help file's bytes, without any
 * work to make them). No process but this one, no shell, no kernel-side
 * copy.
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 64 * 1024, kWrite = 64 * 1024 };

static void Fail(const char* what, const char* name) {
  perror(name);
  fprintf(stderr, "floor: %s failed\n", what);
  exit(1);
}

static void ReadThrough(const char* name, unsigned char* block) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) Fail("open", name);
  for (;;) {
    const ssize_t n = read(fd, block, kBlock);
    if (n < 0) Fail("read", name);
    if (n == 0) break;
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor SOURCE BYTES OUTPUT\n");
    return 2;
  }
  static unsigned char block[kBlock];
  static unsigned char bytes[kWrite];
  unsigned long long left = strtoull(argv[2], NULL, 10);
  ReadThrough(argv[1], block);
  ReadThrough(argv[1], block);
  memset(bytes, 'x', sizeof bytes);
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) Fail("open", argv[3]);
  while (left != 0) {
    const size_t n = left < kWrite ? (size_t)left : kWrite;
    const ssize_t w = write(out, bytes, n);
    if (w <= 0) Fail("write", argv[3]);
    left -= (unsigned long long)w;
  }
  if (close(out) != 0) Fail("close", argv[3]);
  return 0;
}
