// The section writer, which alone keeps the section buffer: a body starts
// with its heading line, takes body lines while they fit, and leaves the
// buffer in one counted write; after pass 2 the area table, the section
// table and the trailer complete the help file.
#pragma once

#include <cstddef>
#include <cstdint>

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
bool AppendBodyLine(Compiler& c, const unsigned char* chars, int count);

// Appends `lines` body lines stored back to back (each its length byte and
// its characters) in `bytes` bytes, when all of them fit; false, nothing
// appended, when they do not (they are then appended one by one).
bool AppendStoredLines(Compiler& c, const unsigned char* stored, std::size_t bytes, std::uint32_t lines);

// Appends the body lines from the source's read position on that hold no
// backslash and lie whole in its block, as AppendBodyLine would one by one,
// while they fit; the next line is left to be read as any other.
void AppendPlainLines(Compiler& c);

// Where a body line can be built in place: the place of its length byte,
// with room behind it for 255 characters; nullptr when the buffer has less
// room left (the line then goes through AppendBodyLine, which decides).
unsigned char* BodyLineRoom(Compiler& c);

// Counts the line of `length` characters built at BodyLineRoom (its length
// byte included), as AppendBodyLine counts an appended line.
void CommitBodyLine(Compiler& c, int length);

// Writes the body of section CurrentSection and records its offset and size.
void FlushSection(Compiler& c);

// Writes the area table, the section table and the trailer, and closes the
// help file.
void WriteTables(Compiler& c);

}  // namespace helpc
