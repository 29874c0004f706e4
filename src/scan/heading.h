// The heading of a \section line, as the section directive reads it in
// either pass: the blanks after the word, the name with its identifier,
// and the checks that the name is there and 1 to 80 characters long.
#pragma once

#include <string_view>

#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/name.h"

namespace helpc {

struct HeadingScan {
  int NameAt = 0;          // where the name begins, after the blanks
  bool Scanned = false;    // the line holds a name to scan ("Missing section name" else)
  bool EscapeFault = false;  // the name's scan reported an error of its escapes
  bool Valid = false;      // scanned, 1 to 80 characters long
  Text Name;               // normalised, as far as the scan got
  int Identifier = -1;     // its \'n', or -1
};

// Scans the heading in CurrentLine from `p`, right after the word
// "section", and reports its errors ("Missing section name", the name's
// escapes, "No section name ", "Section name too long"); in pass 2 the
// line is left as the section buffer stores it. `events`, when given, is
// told what the name scanner meets.
HeadingScan ScanHeading(ScanState& s, int p, NameEvents* events = nullptr);

// The position right after the word of the \section line `line`, or 0 when
// it is none.
int HeadingWordEnd(std::string_view line);

// Where the name of the \section line `line` begins: past the blanks after
// the word (its length + 1 when none follows); 0 when it is no heading.
int HeadingNameAt(std::string_view line);

}  // namespace helpc
