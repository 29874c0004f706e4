// The section writer: each section's body leaves the section buffer in one
// counted write; after pass 2 the area table, the section table and the
// trailer complete the help file.
#pragma once

namespace helpc {

struct Compiler;

// Writes the body of section CurrentSection and records its offset and size.
void FlushSection(Compiler& c);

// Writes the area table, the section table and the trailer, and closes the
// help file.
void WriteTables(Compiler& c);

}  // namespace helpc
