// The lines of a source as an editor counts them (a CR LF, a CR or an LF
// ends a line), and positions in them: a line and a column of UTF-16 units,
// as the language server protocol has them, or of bytes, as compilers
// print them. The help compiler's own lines differ (an LF alone is an
// ordinary character to it); the analysis speaks of byte offsets, and this
// index turns them into what the editor shows.
//
// A Document is one open source: its bytes, where they came from in the
// editor's text, its lines and its last analysis.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "code_page.h"

namespace helpc::lsp {

struct Position {
  std::uint32_t Line = 0;       // 0-based
  std::uint32_t Character = 0;  // 0-based, in UTF-16 units (bytes where no character is wide)
};

class EditorLines {
 public:
  EditorLines() = default;
  // `wide`: the sorted byte offsets whose character takes two UTF-16 units.
  EditorLines(std::string_view bytes, std::vector<std::uint32_t> wide = {});

  Position ToPosition(std::uint32_t offset) const;
  // The byte offset of a position; beyond the end of its line, the line's
  // end; beyond the last line, the end of the text.
  std::uint32_t ToOffset(Position p) const;
  std::size_t LineCount() const { return Starts.size(); }
  std::uint32_t LineStart(std::size_t line) const { return Starts[line]; }
  std::uint32_t LineEnd(std::size_t line) const { return Ends[line]; }

 private:
  std::vector<std::uint32_t> Starts;  // of each line
  std::vector<std::uint32_t> Ends;    // of each line's text, before its line end
  std::vector<std::uint32_t> Wide;
  std::uint32_t Size = 0;
};

struct Document {
  std::string Bytes;
  std::vector<std::uint32_t> Wide;  // as EditorLines takes them
  EditorLines Lines;
  Analysis Result;
  std::int64_t Version = 0;
  bool Stale = false;  // the bytes changed since Result was made of them
};

// The document's text set anew from the editor's UTF-8.
void SetText(Document& d, CodePage page, std::string_view utf8);
// Bytes [a, b) of the document replaced by the editor's UTF-8.
void ReplaceText(Document& d, CodePage page, std::uint32_t a, std::uint32_t b, std::string_view utf8);
// The analysis of the bytes as they now stand.
void Reanalyse(Document& d);

}  // namespace helpc::lsp
