/*
 * Finds the next backslash with memchr, converting the 1-based line position to a byte offset and
 * back.
 */
#include "scan/body_scan.h"

#include <cstring>

namespace helpc {

int FindBackslash(const Text& line, int p) {
  if (p > line.Length()) return 0;
  const void* hit = std::memchr(line.Chars + p - 1, '\\', static_cast<std::size_t>(line.Length() - p + 1));
  return hit == nullptr ? 0 : static_cast<int>(static_cast<const unsigned char*>(hit) - line.Chars) + 1;
}

}  // namespace helpc
