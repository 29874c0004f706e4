// Body lines: escapes validated in both passes; in pass 2 every link target
// resolved to a section number written into the line, and the line stored
// in the section buffer.
#pragma once

#include "driver/state.h"
#include "driver/text.h"
#include "escapes/arguments.h"
#include "escapes/name.h"

namespace helpc {

void ProcessBodyLine(Compiler& c);

// Inserts the link number of `name` ("32767 " for DUMMY) at `start`, right
// after the link's opening bracket; an undefined name is reported and gets
// LastSection + 1.
void ResolveLink(Compiler& c, int start, const Text& name);

// The position of the first backslash at or after p, or 0 when none.
int FindBackslash(const Text& line, int p);

// The body scan over CurrentLine: attributes and code lists are validated,
// and at each link \<...> or \[...] the link text is collected and
// at_link(start, name, p) is called with the link's start (right after the
// bracket), its target name and the position where the name scan stopped
// (the closing character, or Length() + 1); at_link may edit the line and
// move p, and the scan goes on at p. A reader of stored body lines finds
// their links by this same scan.
template <class AtLink>
void ScanBodyEscapes(Compiler& c, AtLink&& at_link) {
  const Text& line = c.CurrentLine;
  int p = 1;
  while ((p = FindBackslash(line, p)) != 0) {
    ++p;
    if (p > line.Length()) break;  // a line cut at 255 may end in a backslash
    const unsigned char ch = line.At(p);
    if (ch == '(') {
      int foreground, background;
      ScanAttribute(c, p, foreground, background);
    } else if (ch == '{') {
      ScanCodeList(c, p);
    } else if (ch == '<' || ch == '[') {
      const int start = ++p;
      const Text name = ScanName(c, p, ch == '<' ? '>' : ']', false);
      at_link(start, name, p);
    }
  }
}

}  // namespace helpc
