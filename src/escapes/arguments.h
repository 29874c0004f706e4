// The scanners of escape arguments: decimal numbers, character-code lists
// \{...}, colour attributes \(fg,bg) and section identifiers \'n'. Each
// takes a 1-based position in CurrentLine, reports every malformed argument
// as a located error and leaves the position behind what it consumed.
#pragma once

#include "driver/text.h"

namespace helpc {

struct Compiler;

// The largest number ScanNumber yields; longer digit runs saturate here.
inline constexpr int kNumberLimit = 32767;

// The unsigned decimal number at p, or -1 (p unchanged) when no digit
// stands there. Every digit of the run is consumed.
int ScanNumber(const Compiler& c, int& p);

// The code of one code-list item, its character appended to `chars`; -1
// when the item has no (valid) code.
int ScanCharCode(Compiler& c, int& p, Text& chars);

// Entered at the '{'; the list's characters, empty when the line ends
// inside the list.
Text ScanCodeList(Compiler& c, int& p);

// Entered at the '('; palette numbers, -1 when absent.
void ScanAttribute(Compiler& c, int& p, int& foreground, int& background);

// Entered just after the quote of \'; in pass 2 the escape is deleted from
// CurrentLine and p set back to where it began.
void ScanSectionIdentifier(Compiler& c, int& p, int& identifier);

}  // namespace helpc
