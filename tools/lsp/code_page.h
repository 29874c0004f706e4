// The single-byte code page of a help source, and the editor's text: a
// help source's bytes are characters of a DOS code page (CP437 unless told
// otherwise, or latin-1); an editor speaks Unicode (UTF-8 over the wire,
// UTF-16 for columns). Every character of both code pages lies in the
// Basic Multilingual Plane, so one byte is one UTF-16 unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helpc::lsp {

enum class CodePage { kCp437, kLatin1 };

// "cp437" or "latin1" (also "latin-1", "iso-8859-1", "437"), any case.
std::optional<CodePage> ParseCodePage(std::string_view name);

// The Unicode character of byte b.
char32_t ToUnicode(CodePage page, unsigned char b);

// The bytes of `text` in UTF-8.
std::string BytesToUtf8(CodePage page, std::string_view bytes);

// Editor text (UTF-8) as the bytes of a help source. A character that the
// code page lacks, or a malformed UTF-8 sequence, becomes '?'. `wide`
// receives the byte offsets whose character takes two UTF-16 units (those
// beyond the Basic Multilingual Plane), so that columns can be counted in
// UTF-16 units all the same. The string has room for `room` bytes more.
std::string Utf8ToBytes(CodePage page, std::string_view utf8, std::vector<std::uint32_t>* wide = nullptr,
                        std::size_t room = 0);

}  // namespace helpc::lsp
