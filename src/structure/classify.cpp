#include "structure/classify.h"

#include <cstring>

#include "driver/state.h"
#include "escapes/body.h"
#include "structure/area.h"
#include "structure/section.h"

namespace helpc {

namespace {

bool IsLetter(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// The characters before p are blanks and one backslash, so the word's first
// occurrence in the line begins at p exactly when the line holds it at p.
bool WordAt(const Text& line, int p, const char* word) {
  const int n = static_cast<int>(std::strlen(word));
  return p + n - 1 <= line.Length() && std::memcmp(line.c + p - 1, word, static_cast<std::size_t>(n)) == 0;
}

}  // namespace

void ProcessLine(Compiler& c) {
  const Text& line = c.CurrentLine;
  int i = 1;
  while (i <= line.Length() && line.At(i) == ' ') ++i;
  if (i >= line.Length() || line.At(i) != '\\') {
    ProcessBodyLine(c);
    return;
  }
  const unsigned char next = line.At(i + 1);
  if (IsLetter(next)) {
    DispatchDirective(c, i + 1);
  } else if (next != '*') {
    ProcessBodyLine(c);
  }
}

void DispatchDirective(Compiler& c, int p) {
  if (WordAt(c.CurrentLine, p, "area")) {
    DoArea(c, p + 4);
  } else if (WordAt(c.CurrentLine, p, "section")) {
    DoSection(c, p + 7);
  } else if (WordAt(c.CurrentLine, p, "end")) {
    c.EndSeen = true;
  }
}

}  // namespace helpc
