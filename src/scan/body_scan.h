// The body scan: the escapes of a body line, met from left to right.
// Attributes and code lists are validated; at each link \<...> or \[...]
// the link text is collected as a target name. What the scan meets is
// handed to an events object, so that the compiler (which resolves and
// edits the links of pass 2) and a reader of stored lines (which shows or
// checks them) follow one scan.
#pragma once

#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/arguments.h"
#include "scan/name.h"

namespace helpc {

// The position of the first backslash at or after p, or 0 when none.
int FindBackslash(const Text& line, int p);

// What the body scan hands on; a subclass overrides what it needs. Positions
// are 1-based in CurrentLine; `escape` is the position of the backslash and
// `end` the position right after what the scanner consumed.
struct BodyEvents {
  void Attribute(int /*escape*/, int /*end*/, int /*foreground*/, int /*background*/) {}
  void CodeList(int /*escape*/, int /*end*/, const Text& /*chars*/) {}
  // `start` is right after the bracket, `name` the normalised target and p
  // the position where the name scan stopped (the closing character, or
  // Length() + 1). Link may edit the line and move p; the scan goes on at p.
  void Link(int /*escape*/, int /*start*/, const Text& /*name*/, int& /*p*/) {}
};

// Scans CurrentLine from position `from` on.
template <class Events>
void ScanBodyEscapes(ScanState& s, int from, Events& events) {
  const Text& line = s.CurrentLine;
  int p = from;
  while ((p = FindBackslash(line, p)) != 0) {
    const int escape = p++;
    if (p > line.Length()) break;  // a line cut at 255 may end in a backslash
    const unsigned char ch = line.At(p);
    if (ch == '(') {
      int foreground, background;
      ScanAttribute(s, p, foreground, background);
      events.Attribute(escape, p, foreground, background);
    } else if (ch == '{') {
      const Text chars = ScanCodeList(s, p);
      events.CodeList(escape, p, chars);
    } else if (ch == '<' || ch == '[') {
      const int start = ++p;
      const Text name = ScanName(s, p, ch == '<' ? '>' : ']');
      events.Link(escape, start, name, p);
    }
  }
}

// The body scan for a caller that needs the links alone:
// at_link(start, name, p) as BodyEvents::Link without the escape.
template <class AtLink>
void ScanBodyLinks(ScanState& s, int from, AtLink&& at_link) {
  struct Events : BodyEvents {
    AtLink& F;
    explicit Events(AtLink& f) : F(f) {}
    void Link(int, int start, const Text& name, int& p) { F(start, name, p); }
  } events(at_link);
  ScanBodyEscapes(s, from, events);
}

}  // namespace helpc
