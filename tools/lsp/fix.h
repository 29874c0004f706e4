// What helps where the source is wrong: the diagnostics of the analysis
// with related places, and quick fixes. Values over a document, as the
// other features (feature.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis.h"
#include "document.h"
#include "feature.h"

namespace helpc::lsp {

// The sections whose names lie nearest to `target` (a normalised name), by
// edit distance, nearest first: at most `most`, each within a third of the
// name's length (at least 2 edits).
std::vector<int> NearestSections(const Analysis& a, std::string_view target, std::size_t most = 3);

// The nearest sections of the names that lead nowhere, kept from one
// analysis of a document to the next for as long as the sections' names
// stay the same: a keystroke in a body ranks no name again.
class NearestNames {
 public:
  // Starts on the analysis `a`: what was kept goes where a section's name
  // changed.
  void Use(const Analysis& a);
  const std::vector<int>& Of(const Analysis& a, std::string_view target);

 private:
  std::uint64_t Names = 0;  // a hash of the sections' names in order
  std::unordered_map<std::string, std::vector<int>> Known;
};

struct CodeAction {
  std::string Title;
  bool Preferred = false;
  std::vector<TextEdit> Edits;
  // A command for the editor to run after the edits (kLineEndsCrLf), or
  // empty.
  std::string Command;
};

// The command of the line-end fix: the editor writes the document with CR
// LF line ends from now on (Vim's 'fileformat' dos, Emacs's `dos` coding).
// An editor that runs it itself tells the server after with
// kEditorWritesCrLf, both with the document's URI as their argument.
inline constexpr std::string_view kLineEndsCrLf = "helpc.lineEndsCrLf";
inline constexpr std::string_view kEditorWritesCrLf = "helpc.editorWritesCrLf";
// Quick fixes for what stands in [range): for a link to no section, each
// nearest section's name as its target, and a new section of that name at
// the end of the link's area (or of the source); anywhere on the line of
// the warning of an LF alone, or on a line that an LF alone ends, every
// such line end replaced by CR LF and the editor asked to write CR LF
// (kLineEndsCrLf: the protocol reads CR LF and LF alike, so the edit alone
// changes nothing in an editor that holds lines, as Neovim does), and so
// for CR CR LF; a misspelt directive word, the directive it was meant to
// be.
std::vector<CodeAction> CodeActions(const Document& d, ByteRange range);

// The analysis's diagnostics as the editor shows them, in time linear in
// the links and diagnostics (the nearest names are ranked once for each
// name that leads nowhere): a link to no
// section gets the nearest section names as related places ("did you
// mean"), and is marked on the link; a duplicate section name is marked on
// the name, with the heading that has it first as a related place; an error
// at a character of an attribute or a code list is marked on the escape.
// `nearest`, where given, keeps the ranking of names for the next analysis.
std::vector<Diagnostic> EditorDiagnostics(const Document& d, NearestNames* nearest = nullptr);
// The same given one by one to `each` as the diagnostic, its range and its
// related places, without a copy of the list.
void EachEditorDiagnostic(std::string_view bytes, const EditorLines& lines, const Analysis& a, NearestNames* nearest,
                          const std::function<void(const Diagnostic&, ByteRange, const std::vector<RelatedPlace>&)>& each);
// The same of an analysis of `bytes`, whose lines are `lines`.
std::vector<Diagnostic> EditorDiagnostics(std::string_view bytes, const EditorLines& lines, const Analysis& a,
                                          NearestNames* nearest = nullptr);

}  // namespace helpc::lsp
