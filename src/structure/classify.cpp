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

LineKind ClassifyLine(std::string_view line, int* word) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i + 1 >= line.size() || line[i] != '\\') return LineKind::kBody;
  const auto next = static_cast<unsigned char>(line[i + 1]);
  if (IsLetter(next)) {
    if (word != nullptr) *word = static_cast<int>(i) + 2;
    return LineKind::kDirective;
  }
  return next == '*' ? LineKind::kComment : LineKind::kBody;
}

void ProcessLine(Compiler& c) {
  int word = 0;
  switch (ClassifyLine(c.CurrentLine.View(), &word)) {
    case LineKind::kDirective:
      DispatchDirective(c, word);
      break;
    case LineKind::kBody:
      ProcessBodyLine(c);
      break;
    case LineKind::kComment:
      break;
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
