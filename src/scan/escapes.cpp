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

namespace {

// The escape at line[i] (a backslash with a character after it, before
// `end`) inside a name or a link's text: its span, or none for an invalid
// escape (two characters, nothing collected).
std::optional<EscapeSpan> NameEscapeAt(std::string_view line, std::size_t i, std::size_t end) {
  const char next = line[i + 1];
  if (next == '(' || next == '{') {
    return EscapeSpan{next == '(' ? EscapeKind::kAttribute : EscapeKind::kCodeList, i, SkipArgument(line, i + 1, end)};
  }
  if (next == '\\' || next == '>' || next == ']') return EscapeSpan{EscapeKind::kCharacter, i, i + 2};
  if (next == '=') return EscapeSpan{EscapeKind::kTarget, i, i + 2};
  if (next == '\'') {
    std::size_t j = i + 2;
    while (j < end && IsDigit(line[j])) ++j;
    if (j < end && line[j] == '\'') ++j;
    return EscapeSpan{EscapeKind::kIdentifier, i, j};
  }
  return std::nullopt;
}

}  // namespace

std::vector<EscapeSpan> BodyEscapes(std::string_view line, std::size_t column) {
  const std::size_t end = column < line.size() ? column : line.size();
  std::vector<EscapeSpan> spans;
  unsigned char closing = 0;  // of the link open, if any
  std::size_t i = 0;
  while (i < end) {
    const char ch = line[i];
    if (closing != 0) {
      if (static_cast<unsigned char>(ch) == closing) {
        spans.push_back({EscapeKind::kLinkClose, i, i + 1});
        closing = 0;
        ++i;
      } else if (ch != '\\' || i + 1 >= end) {
        ++i;
      } else if (const auto span = NameEscapeAt(line, i, end)) {
        spans.push_back(*span);
        i = span->End;
      } else {
        i += 2;
      }
      continue;
    }
    if (ch != '\\' || i + 1 >= end) {
      ++i;
      continue;
    }
    const char next = line[i + 1];
    if (next == '<' || next == '[') {
      spans.push_back({EscapeKind::kLinkOpen, i, i + 2});
      closing = next == '<' ? '>' : ']';
      i += 2;
    } else if (next == '(' || next == '{') {
      const std::size_t after = SkipArgument(line, i + 1, end);
      spans.push_back({next == '(' ? EscapeKind::kAttribute : EscapeKind::kCodeList, i, after});
      i = after;
    } else {
      ++i;  // the search for the next escape starts again at that character
    }
  }
  return spans;
}

std::vector<EscapeSpan> NameEscapes(std::string_view written) {
  std::vector<EscapeSpan> spans;
  std::size_t i = 0;
  while (i + 1 < written.size()) {
    if (written[i] != '\\') {
      ++i;
    } else if (const auto span = NameEscapeAt(written, i, written.size())) {
      spans.push_back(*span);
      i = span->End;
    } else {
      i += 2;
    }
  }
  return spans;
}

std::optional<OpenLink> FindOpenLink(std::string_view line, std::size_t column) {
  std::optional<OpenLink> open;
  for (const EscapeSpan& e : BodyEscapes(line, column)) {
    if (e.Kind == EscapeKind::kLinkOpen) {
      open = OpenLink{e.End, static_cast<unsigned char>(line[e.Begin + 1] == '<' ? '>' : ']')};
    } else if (e.Kind == EscapeKind::kTarget && open) {
      open->Text = e.End;
    } else if (e.Kind == EscapeKind::kLinkClose) {
      open.reset();
    }
  }
  return open;
}

std::string IdentifierEscapes(std::string_view written) {
  std::string out;
  for (const EscapeSpan& e : NameEscapes(written)) {
    if (e.Kind == EscapeKind::kIdentifier) out.append(written.substr(e.Begin, e.End - e.Begin));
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
