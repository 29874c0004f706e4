#include "ground/sinks.h"

#include "ground/diagnostics.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace helpc {

void FileSink::Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), File) == bytes.size()) return;
  Failed = true;
  if (FailAtOnce) FailUnchecked(std::string("cannot write ") + What);
}

void UseBinaryStandardStreams() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace helpc
