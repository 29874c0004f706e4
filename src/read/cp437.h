// The characters of a help file are bytes of code page 437, the code page of
// the DOS family's text screen. Every byte, control codes included, has a
// glyph there; these are its Unicode equivalents.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace helpc::read {

// The glyph of byte b.
char32_t Cp437Glyph(unsigned char b);

// Writes the UTF-8 form of a Unicode scalar value at w (at most 4 bytes)
// and returns the end of what it wrote.
inline char* WriteUtf8(char* w, char32_t c) {
  if (c < 0x80) {
    *w++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *w++ = static_cast<char>(0xC0 | (c >> 6));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (c >> 18));
    *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return w;
}

// Appends the UTF-8 form of a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t c);

// The character that the UTF-8 sequence at s[at] encodes, and the number of
// its bytes; Length 0 when none begins there (a byte that does not begin a
// sequence, a sequence cut short or with a byte that does not continue it).
struct Utf8Char {
  char32_t Value = 0;
  std::size_t Length = 0;
};
Utf8Char DecodeUtf8(std::string_view s, std::size_t at);

}  // namespace helpc::read
