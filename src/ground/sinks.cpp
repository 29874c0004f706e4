#include "ground/sinks.h"

#include <cerrno>

#include "ground/diagnostics.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace helpc {

void FileSink::Write(std::string_view bytes) {
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), File) == bytes.size();
  // A write that must end the run when it fails is handed to the system
  // at once, so that it fails before anything the run does after it.
  if (written && (!FailAtOnce || std::fflush(File) == 0)) return;
  if (!Failed) Error = errno;
  Failed = true;
  if (FailAtOnce) FailUnchecked(DiagnosticId::kCannotWrite, What);
}

bool FileSink::Finish() {
  errno = 0;
  if (std::fflush(File) != 0) {
    if (!Failed) Error = errno;
    Failed = true;
  }
  return !Failed;
}

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool PrepareStandardStreams() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The descriptors below fd are open, so the lowest free one is fd.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) return false;
    if (null != fd) {
      const bool moved = dup2(null, fd) == fd;
      close(null);
      if (!moved) return false;
    }
  }
  signal(SIGPIPE, SIG_IGN);
#endif
  UseBinaryStandardStreams();
  return true;
}

}  // namespace helpc
