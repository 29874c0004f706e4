// The dispatch of each logical line to its handler: a directive to \area,
// \section or \end, a body line to the body scan; a comment is dropped.
#pragma once

#include "scan/line_reader.h"

namespace helpc {

struct Compiler;

void ProcessLine(Compiler& c);

// ProcessLine for a line where it lies (see ReadSourceLineInPlace): a
// comment is dropped and a body line handled in place where it can be;
// every other line is first put into CurrentLine, so that whatever is
// reported shows it.
void ProcessLineInPlace(Compiler& c, LineView& line);

// p is the position of the directive word, right after the backslash.
void DispatchDirective(Compiler& c, int p);

}  // namespace helpc
