#include "scan/escapes.h"

namespace helpc {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The end of an attribute \(...) or code list \{...} whose opening bracket
// stands at `open`, where the compiler's scanners leave it: a code list runs
// to its } (stray characters inside are stepped over) or the end; an
// attribute is digits, a comma and digits, then ), and stops at the first
// character out of place.
std::size_t SkipArgument(std::string_view line, std::size_t open, std::size_t end) {
  std::size_t i = open + 1;
  if (line[open] == '{') {
    while (i < end && line[i] != '}') ++i;
    return i < end ? i + 1 : i;
  }
  while (i < end && IsDigit(line[i])) ++i;
  if (i < end && line[i] == ',') {
    ++i;
    while (i < end && IsDigit(line[i])) ++i;
  }
  if (i < end && line[i] == ')') ++i;
  return i;
}

}  // namespace

std::optional<OpenLink> FindOpenLink(std::string_view line, std::size_t column) {
  const std::size_t end = column < line.size() ? column : line.size();
  std::optional<OpenLink> open;
  std::size_t i = 0;
  while (i < end) {
    const char ch = line[i];
    if (open) {
      if (static_cast<unsigned char>(ch) == open->Closing) {
        open.reset();
        ++i;
      } else if (ch != '\\' || i + 1 >= end) {
        ++i;
      } else {
        const char next = line[i + 1];
        if (next == '=') {
          open->Text = i + 2;
          i += 2;
        } else if (next == '(' || next == '{') {
          i = SkipArgument(line, i + 1, end);
        } else {
          i += 2;  // \\, \>, \], \'n' and invalid escapes: two characters at least
        }
      }
      continue;
    }
    if (ch != '\\' || i + 1 >= end) {
      ++i;
      continue;
    }
    const char next = line[i + 1];
    if (next == '<' || next == '[') {
      open = OpenLink{i + 2, static_cast<unsigned char>(next == '<' ? '>' : ']')};
      i += 2;
    } else if (next == '(' || next == '{') {
      i = SkipArgument(line, i + 1, end);
    } else {
      ++i;  // the search for the next escape starts again at that character
    }
  }
  return open;
}

std::string IdentifierEscapes(std::string_view written) {
  std::string out;
  for (std::size_t i = 0; i + 1 < written.size(); ++i) {
    if (written[i] != '\\') continue;
    if (written[i + 1] != '\'') {
      ++i;
      continue;
    }
    std::size_t j = i + 2;
    while (j < written.size() && IsDigit(written[j])) ++j;
    if (j < written.size() && written[j] == '\'') ++j;
    out.append(written.substr(i, j - i));
    i = j - 1;
  }
  return out;
}

std::string LinkTextOf(std::string_view written, unsigned char closing) {
  std::string out;
  out.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char ch = written[i];
    if (ch == '\\' && i + 1 < written.size()) {
      out += ch;
      out += written[++i];
    } else {
      if (static_cast<unsigned char>(ch) == closing) out += '\\';
      out += ch;
    }
  }
  return out;
}

}  // namespace helpc
