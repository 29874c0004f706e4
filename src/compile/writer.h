// The section writer, which alone keeps the section buffer: a body starts
// with its heading line, takes body lines while they fit, and leaves the
// buffer in one counted write; after pass 2 the area table, the section
// table and the trailer complete the help file.
#pragma once

#include "ground/text.h"

namespace helpc {

struct Compiler;

// Obtains the section buffer, empty, at the start of pass 2.
void StartBodies(Compiler& c);

// Starts the body of `section` with its heading line.
void StartSectionBody(Compiler& c, int section, const Text& heading);

// Appends a body line to the buffer; false (nothing appended) when the body
// would grow past 64000 bytes.
bool AppendBodyLine(Compiler& c, const Text& line);

// Writes the body of section CurrentSection and records its offset and size.
void FlushSection(Compiler& c);

// Writes the area table, the section table and the trailer, and closes the
// help file.
void WriteTables(Compiler& c);

}  // namespace helpc
