// The name scanner: collects a section name from a heading or a link target
// from \<...> or \[...], with the escapes a name may hold, and returns it
// normalised (tabs as blanks, runs of blanks folded, leading blanks and one
// trailing blank dropped, a-z as capitals; code-list characters unchanged).
#pragma once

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

}  // namespace helpc
