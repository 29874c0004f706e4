// The name scanner: collects a section name from a heading or a link target
// from \<...> or \[...], with the escapes a name may hold, and returns it
// normalised (tabs as blanks, runs of blanks folded, leading blanks and one
// trailing blank dropped, a-z as capitals; code-list characters unchanged).
#pragma once

#include "driver/text.h"

namespace helpc {

struct Compiler;

// Collects from p up to the closing character (NUL for a heading, which then
// runs to the end of the line). On return p stands on the closing character,
// or at Length() + 1 when the line ended first. In pass 2 a link's \=target
// and a heading's \'n' are cut out of CurrentLine.
Text ScanName(Compiler& c, int& p, unsigned char closing, bool definition);

}  // namespace helpc
