// The \section directive: in pass 1 it registers the section (number, name,
// identifier) and starts the current area with it; in pass 2 it flushes the
// section before it, finds its own again and stores its heading line.
#pragma once

namespace helpc {

struct Compiler;

// p is the position right after the word "section".
void DoSection(Compiler& c, int p);

}  // namespace helpc
