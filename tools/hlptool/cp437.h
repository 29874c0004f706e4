// The characters of a help file are bytes of code page 437, the code page of
// the DOS family's text screen. Every byte, control codes included, has a
// glyph there; these are its Unicode equivalents.
#pragma once

#include <string>

namespace helpc::tool {

// The glyph of byte b.
char32_t Cp437Glyph(unsigned char b);

// Appends the UTF-8 form of a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace helpc::tool
