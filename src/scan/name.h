// The name scanner: collects a section name from a heading or a link target
// from \<...> or \[...], with the escapes a name may hold, and returns it
// normalised (tabs as blanks, runs of blanks folded, leading blanks and one
// trailing blank dropped, a-z as capitals; code-list characters unchanged).
#pragma once

#include <string>
#include <string_view>

#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc {

// Collects from p up to the closing character (NUL for a heading, which then
// runs to the end of the line). On return p stands on the closing character,
// or at Length() + 1 when the line ended first. A section identifier \'n'
// is scanned into `identifier`. In pass 2 a link's \=target and a heading's
// \'n' are cut out of CurrentLine.
Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier);

// A link target: the name up to `closing` ('>' or ']').
Text ScanName(ScanState& s, int& p, unsigned char closing);

// What the name scanner meets on its way, for a reader that shows a name as
// it is written rather than as it is compared. Positions are 1-based in
// CurrentLine; `escape` is the position of a backslash and `end` the
// position right after what was consumed.
class NameEvents {
 public:
  // Characters from..to-1, collected as they stand: a run of plain
  // characters, or one blank or tab (which the name may then fold or drop).
  virtual void Plain(int /*from*/, int /*to*/) {}
  // \\, \> or \]: the one character `ch` is collected.
  virtual void Escaped(int /*escape*/, unsigned char /*ch*/) {}
  virtual void Attribute(int /*escape*/, int /*end*/, int /*foreground*/, int /*background*/) {}
  virtual void CodeList(int /*escape*/, int /*end*/, const Text& /*chars*/) {}
  // \=: what follows is the link target.
  virtual void Target(int /*escape*/) {}
  // A section identifier \'n' or an invalid escape: nothing is collected.
  virtual void Uncollected(int /*escape*/, int /*end*/) {}

 protected:
  ~NameEvents() = default;
};

// ScanName, telling `events` what it meets.
Text ScanName(ScanState& s, int& p, unsigned char closing, bool definition, int& identifier, NameEvents& events);

// The inverse of the name scanner, for writing a name back into a source.
// Where the scanner stands when the text begins: at the top level, in a
// code list before an item (after its brace or a comma) or after one, or
// right behind a backslash that the text must complete to an escape.
enum class NameStart { kTop, kListItem, kListNext, kEscape };

// The shortest text that ScanName reads as exactly the characters `add`
// (before its finishing: one trailing blank dropped, a-z as capitals), in a
// link closed by `closing`, when `prev` is the last character collected
// before them (-1: none). A character goes as itself where the scanner
// collects it so: a backslash and the closing character escaped, a blank
// only behind a character that is no blank. A tab, a CR and a ^Z, and a
// blank where a plain one would be dropped, come from a code list; a code
// list is also taken where it is shorter (runs and rising sequences). The
// text may be longer than a line can hold.
std::string EncodeNameChars(std::string_view add, int prev, unsigned char closing, NameStart start = NameStart::kTop);

}  // namespace helpc
