#include "scan/name.h"

#include "ground/diagnostics.h"
#include "scan/arguments.h"

namespace helpc {

namespace {

void Finish(Text& name) {
  if (!name.Empty() && name.Last() == ' ') name.Pop();
  for (int i = 0; i < name.Count; ++i) {
    const unsigned char ch = name.Chars[i];
    name.Chars[i] = static_cast<unsigned char>(ch - (static_cast<unsigned>(ch - 'a') < 26u ? 'a' - 'A' : 0));
  }
}

// Which characters end a run of plain characters in a name, for each of the
// closing characters: the backslash, blank, tab and the closing character.
struct RunStops {
  bool Stop[3][256];
  constexpr RunStops() : Stop() {
    const unsigned char closings[3] = {0, '>', ']'};
    const unsigned char always[3] = {'\\', ' ', '\t'};
    for (int k = 0; k < 3; ++k) {
      for (const unsigned char ch : always) Stop[k][ch] = true;
      Stop[k][closings[k]] = true;
    }
  }
};
constexpr RunStops kRunStops;

const bool* StopsFor(unsigned char closing) {
  return kRunStops.Stop[closing == 0 ? 0 : closing == '>' ? 1 : 2];
}

// The compiler's scans tell nobody what they meet.
struct NoNameEvents {
  void Plain(int, int) {}
  void Escaped(int, unsigned char) {}
  void Attribute(int, int, int, int) {}
  void CodeList(int, int, const Text&) {}
  void Target(int) {}
  void Uncollected(int, int) {}
};

// Collects the name into `name` (which starts empty); see ScanName.
template <class Events>
void CollectName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier, Text& name,
                 Events& events) {
  Text& line = s.CurrentLine;
  const bool* stops = StopsFor(closing);
  bool found = false;
  while (p <= line.Length() && !found) {
    unsigned char ch = line.At(p);
    if (ch == '\\') {
      const int escape = p++;
      if (p > line.Length()) break;  // a line cut at 255 may end in a backslash
      ch = line.At(p);
      switch (ch) {
        case '\\':
        case '>':
        case ']':
          name.Push(ch);
          events.Escaped(escape, ch);
          ++p;
          break;
        case '(': {
          int foreground, background;
          ScanAttribute(s, p, foreground, background);
          events.Attribute(escape, p, foreground, background);
          break;
        }
        case '{': {
          const Text chars = ScanCodeList(s, p);
          name.Append(chars);
          events.CodeList(escape, p, chars);
          break;
        }
        case '\'':
          if (!definition) ReportError(s, "Identifer only allowed in section definition", p);
          ++p;
          ScanSectionIdentifier(s, p, identifier);
          events.Uncollected(escape, p);
          break;
        case '=':
          if (definition) ReportError(s, "\\= not allowed in definition", p);
          events.Target(escape);
          ++p;
          if (s.Pass == 2) {
            const int backslash = p - 2;
            name.Clear();  // what came before \= is dropped: the target is the name
            CollectName(s, p, closing, false, identifier, name, events);
            line.Erase(backslash, p);
            p = backslash;
            return;
          }
          break;
        default:
          ReportError(s, "Invalid escape sequence", p);
          ++p;
          events.Uncollected(escape, p);
          break;
      }
    } else if (ch == closing) {
      found = true;
    } else if (ch == ' ' || ch == '\t') {
      if (!name.Empty() && name.Last() != ' ') name.Push(' ');
      events.Plain(p, p + 1);
      ++p;
    } else {
      // A run of plain characters goes over as it stands.
      const unsigned char* at = line.Chars + p - 1;
      const unsigned char* end = line.Chars + line.Length();
      const unsigned char* q = at;
      while (q != end && !stops[*q]) ++q;
      name.Append({reinterpret_cast<const char*>(at), static_cast<std::size_t>(q - at)});
      events.Plain(p, p + static_cast<int>(q - at));
      p += static_cast<int>(q - at);
    }
  }
  if (closing != 0 && !found) ReportError(s, "Missing closing bracket", p);
  Finish(name);
}

}  // namespace

Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier) {
  Text name;
  NoNameEvents events;
  CollectName(s, p, closing, definition, identifier, name, events);
  return name;
}

Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier, NameEvents& events) {
  Text name;
  CollectName(s, p, closing, definition, identifier, name, events);
  return name;
}

Text ScanName(ScanState& s, int& p, unsigned char closing) {
  int identifier = -1;
  return ScanName(s, p, closing, false, identifier);
}

}  // namespace helpc
