// The dispatch of each logical line to its handler: a directive to \area,
// \section or \end, a body line to the body scan; a comment is dropped.
#pragma once

namespace helpc {

struct Compiler;

void ProcessLine(Compiler& c);

// p is the position of the directive word, right after the backslash.
void DispatchDirective(Compiler& c, int p);

}  // namespace helpc
