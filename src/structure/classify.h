// The line classifier: every logical line is a directive line (\area,
// \section, \end; other directive words are ignored), a comment line (\*)
// or a body line.
#pragma once

namespace helpc {

struct Compiler;

void ProcessLine(Compiler& c);

// p is the position of the directive word, right after the backslash.
void DispatchDirective(Compiler& c, int p);

}  // namespace helpc
