// Body lines: escapes validated in both passes; in pass 2 every link target
// resolved to a section number written into the line, and the line stored
// in the section buffer.
#pragma once

#include "driver/text.h"

namespace helpc {

struct Compiler;

void ProcessBodyLine(Compiler& c);

// Inserts the link number of `name` ("32767 " for DUMMY) at `start`, right
// after the link's opening bracket; an undefined name is reported and gets
// LastSection + 1.
void ResolveLink(Compiler& c, int start, const Text& name);

// The position of the first backslash at or after p, or 0 when none.
int FindBackslash(const Text& line, int p);

}  // namespace helpc
