// The lines of a source as an editor counts them (a CR LF, a CR or an LF
// ends a line), and positions in them: a line and a column of UTF-16 units,
// as the language server protocol has them, or of bytes, as compilers
// print them. The help compiler's own lines differ (an LF alone is an
// ordinary character to it); the analysis speaks of byte offsets, and this
// index turns them into what the editor shows.
//
// A Document is one open source: its bytes, where they came from in the
// editor's text, its lines and its last analysis.
//
// The bytes are what the file will be on disk. An editor may hold a CR LF
// file with LF alone (Emacs's `dos` coding, Vim's 'fileformat' dos) and
// write CR LF on save; such a document is kept with CR LF where the editor
// sends LF alone (CrLf), and the positions are the same in both, as the
// protocol counts a CR LF and an LF as one line end each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "code_page.h"
#include "incremental.h"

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
  // The lines of `bytes`, which are the bytes these lines were made of with
  // [a, b) replaced by `inserted` bytes, and the wide characters of them:
  // the lines around the edit read again, those after it moved.
  void Replace(std::string_view bytes, std::uint32_t a, std::uint32_t b, std::uint32_t inserted, std::vector<std::uint32_t> wide);
  std::size_t LineCount() const { return Starts.size(); }
  std::uint32_t LineStart(std::size_t line) const { return Starts[line]; }
  std::uint32_t LineEnd(std::size_t line) const { return Ends[line]; }

 private:
  std::vector<std::uint32_t> Starts;  // of each line
  std::vector<std::uint32_t> Ends;    // of each line's text, before its line end
  std::vector<std::uint32_t> Wide;
  std::uint32_t Size = 0;
};

// The one edit made since a document's last analysis: the bytes at At that
// replaced Removed.
struct PendingEdit {
  std::uint32_t At = 0;
  std::uint32_t Inserted = 0;
  std::string Removed;
};

struct Document {
  std::string Bytes;
  std::vector<std::uint32_t> Wide;  // as EditorLines takes them
  EditorLines Lines;
  Analysis Result;
  std::int64_t Version = 0;
  bool Stale = false;  // the bytes changed since Result was made of them
  // Where the bytes are stale: the one edit since Result, or none where
  // more edits came or the text was set anew (Result is made afresh).
  std::optional<PendingEdit> Edit;
  // Every LF alone that the editor sends stands for CR LF on disk.
  bool CrLf = false;
};

// Whether the editor's text holds a CR.
bool HoldsCr(std::string_view utf8);
// Makes every LF alone in the document CR LF, from now on too.
void UseCrLf(Document& d);
// Whether the file that a `file:` URI names ends its first line with CR
// LF on disk (false for any other URI, a file that cannot be read, one
// with no line end in its first 64 KiB).
bool FileEndsLinesCrLf(std::string_view uri);
// Text of the document's bytes as the editor holds it: CR LF as LF where
// the editor holds LF alone.
std::string ForEditor(const Document& d, std::string_view bytes);

// The document's text set anew from the editor's UTF-8.
void SetText(Document& d, CodePage page, std::string_view utf8);
// Bytes [a, b) of the document replaced by the editor's UTF-8.
void ReplaceText(Document& d, CodePage page, std::uint32_t a, std::uint32_t b, std::string_view utf8);
// How a document is analysed: afresh, and from its last analysis after one
// edit where that can be done (false: it cannot, and the analysis is as it
// was).
struct Analysers {
  Analysis (*Afresh)(std::string_view bytes) = nullptr;
  bool (*AfterEdit)(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed) = nullptr;
};

// The analysis of the bytes as they now stand: from the last one where a
// single edit came since and `how` can make it so, afresh otherwise; the
// result is the same either way.
void Reanalyse(Document& d, const Analysers& how);
void Reanalyse(Document& d);

}  // namespace helpc::lsp
