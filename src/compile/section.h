// The \section directive: in pass 1 it registers the section (number, name,
// identifier) and starts the current area with it; in pass 2 it flushes the
// section before it, finds its own again and stores its heading line.
#pragma once

#include "ground/scan_state.h"
#include "ground/text.h"
#include "scan/heading.h"

namespace helpc {

struct Compiler;

// p is the position right after the word "section".
void DoSection(Compiler& c, int p);

// Pass 2: makes `found`, the number the lookup gave the heading, the
// current section, its body started with `heading`; a heading that is not
// the next section pass 1 registered ends the run (the source changed).
void StartFoundSection(Compiler& c, int found, const Text& heading);

}  // namespace helpc
