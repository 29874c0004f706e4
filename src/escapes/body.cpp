/*
 * Checks the escapes of a body line in both passes; in pass 2 it also numbers the links and packs
 * the line into the section buffer. ProcessBodyLine drives the scan, whose callback passes each
 * target name to ResolveLink, which edits CurrentLine in place. Storing follows the scan, so the
 * buffer gets the numbered text.
 */
#include "escapes/body.h"

#include <cstring>

#include "driver/diagnostics.h"
#include "driver/state.h"
#include "escapes/arguments.h"
#include "escapes/name.h"
#include "structure/registry.h"

namespace helpc {

int FindBackslash(const Text& line, int p) {
  if (p > line.Length()) return 0;
  const void* hit = std::memchr(line.c + p - 1, '\\', static_cast<std::size_t>(line.Length() - p + 1));
  return hit == nullptr ? 0 : static_cast<int>(static_cast<const unsigned char*>(hit) - line.c) + 1;
}

void ResolveLink(Compiler& c, int start, const Text& name) {
  // ScanName has already put the name in upper case, so \<Dummy> matches too.
  if (name == "DUMMY") {
    c.CurrentLine.Insert(start, "32767 ");
    return;
  }
  int number = FindSection(c.Names, c.LastSection, name);
  if (number < 0) {
    Text message("'");
    message.Append(name);
    message.Append("' undefined");
    ReportError(c, message, 0);
    number = c.LastSection + 1;
  }
  char digits[8];
  // Digits come out lowest first: 120 is held as 0, 2, 1, then turned round.
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char link[8];
  for (int i = 0; i < k; ++i) link[i] = digits[k - 1 - i];
  link[k] = ' ';
  c.CurrentLine.Insert(start, {link, static_cast<std::size_t>(k + 1)});
}

void ProcessBodyLine(Compiler& c) {
  ScanBodyEscapes(c, [&c](int start, const Text& name, int& p) {
    if (c.Pass == 2) {
      ResolveLink(c, start, name);
      ++p;
    }
  });
  const Text& line = c.CurrentLine;
  if (c.Pass != 2) return;
  const std::uint32_t size = static_cast<std::uint32_t>(line.Length()) + 1;
  // With its length byte, "one" needs 4 bytes; a line that does not fit is dropped whole.
  if (c.SectionBufferUsed + size > kMaxBodySize) {
    ReportError(c, "Maximum section length exceeded", 0);
    return;
  }
  unsigned char* at = c.SectionBuffer.get() + c.SectionBufferUsed;
  at[0] = static_cast<unsigned char>(line.Length());
  std::memcpy(at + 1, line.c, static_cast<std::size_t>(line.Length()));
  c.SectionBufferUsed += size;
  ++c.SectionLineCount;
}

}  // namespace helpc
