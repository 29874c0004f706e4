// The scanners of escape arguments: decimal numbers, character-code lists
// \{...}, colour attributes \(fg,bg) and section identifiers \'n'. Each
// takes a 1-based position in CurrentLine, reports every malformed argument
// as a located error and leaves the position behind what it consumed.
#pragma once

#include "ground/scan_state.h"
#include "ground/text.h"

namespace helpc {

// The largest number ScanNumber yields; longer digit runs saturate here.
inline constexpr int kNumberLimit = 32767;

// The unsigned decimal number at p, or -1 (p unchanged) when no digit
// stands there. Every digit of the run is consumed.
int ScanNumber(const ScanState& s, int& p);

// The code of one code-list item, its character appended to `chars`; -1
// when the item has no (valid) code.
int ScanCharCode(ScanState& s, int& p, Text& chars);

// Entered at the '{'; the list's characters, empty when the line ends
// inside the list.
Text ScanCodeList(ScanState& s, int& p);

// Entered at the '('; palette numbers, -1 when absent.
void ScanAttribute(ScanState& s, int& p, int& foreground, int& background);

// Entered just after the quote of \'; in pass 2 the escape is deleted from
// CurrentLine and p set back to where it began.
void ScanSectionIdentifier(ScanState& s, int& p, int& identifier);

}  // namespace helpc
