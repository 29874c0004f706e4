// The \area directive and the area table: areas 1 to 8, opened in order,
// each recording the first and the last section registered while it was
// open.
#pragma once

namespace helpc {

struct Compiler;

// Start values of the area and section bookkeeping, before pass 1.
void ResetTables(Compiler& c);

// p is the position right after the word "area". Acts in pass 1 only.
void DoArea(Compiler& c, int p);

// At the end of pass 1: the open area, if it holds a section, ends with the
// last section registered.
void CloseLastArea(Compiler& c);

}  // namespace helpc
