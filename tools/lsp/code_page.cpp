/*
 * Converts between the single bytes of a help source and Unicode text in UTF-8, for CP437 or
 * latin-1. BytesToUtf8 maps each byte through ToUnicode; Utf8ToBytes goes back through a table
 * made from the same CP437 glyphs, so both directions agree. The way back can lose text: a
 * character that the page lacks becomes '?'.
 */
#include "code_page.h"

#include <array>

#include "read/cp437.h"

namespace helpc::lsp {

namespace {

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

std::optional<CodePage> ParseCodePage(std::string_view name) {
  std::string n;
  for (const char ch : name) n += Lower(ch);
  if (n == "cp437" || n == "437" || n == "ibm437") return CodePage::kCp437;
  if (n == "latin1" || n == "latin-1" || n == "iso-8859-1" || n == "iso8859-1") return CodePage::kLatin1;
  return std::nullopt;
}

char32_t ToUnicode(CodePage page, unsigned char b) {
  // Below 0x80 the editor shows the bytes as ASCII, control codes included.
  if (b < 0x80 || page == CodePage::kLatin1) return b;
  return read::Cp437Glyph(b);
}

std::string BytesToUtf8(CodePage page, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) read::AppendUtf8(out, ToUnicode(page, static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToBytes(CodePage page, std::string_view utf8, std::vector<std::uint32_t>* wide, std::size_t room) {
  // The reverse of the CP437 table, for the characters it holds.
  static const auto kReverse = [] {
    // 0 marks a character without a byte, and each glyph from 0x80 up must lie below 0x2600 to
    // index the array.
    std::array<unsigned char, 0x2600> r{};
    for (int b = 0x80; b < 0x100; ++b) r[read::Cp437Glyph(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
    return r;
  }();
  std::string out;
  out.reserve(utf8.size() + room);
  std::size_t i = 0;
  while (i < utf8.size()) {
    const read::Utf8Char decoded = read::DecodeUtf8(utf8, i);
    // A malformed sequence costs one byte and gives one '?'; decoding resumes at the next byte.
    if (decoded.Length == 0) {
      out += '?';
      ++i;
      continue;
    }
    const char32_t c = decoded.Value;
    i += decoded.Length;
    // Taken before the append, so the offset is that of the '?' which stands for the character.
    if (c >= 0x10000 && wide != nullptr) wide->push_back(static_cast<std::uint32_t>(out.size()));
    int byte = -1;
    if (c < 0x80) {
      byte = static_cast<int>(c);
    } else if (page == CodePage::kLatin1) {
      byte = c < 0x100 ? static_cast<int>(c) : -1;
    } else if (c < kReverse.size() && kReverse[c] != 0) {
      byte = kReverse[c];
    }
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace helpc::lsp
