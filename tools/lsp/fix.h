// What helps where the source is wrong: the diagnostics of the analysis
// with related places, and quick fixes. Values over a document, as the
// other features (feature.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "document.h"
#include "feature.h"

namespace helpc::lsp {

// The sections whose names lie nearest to `target` (a normalised name), by
// edit distance, nearest first: at most `most`, each within a third of the
// name's length (at least 2 edits).
std::vector<int> NearestSections(const Analysis& a, std::string_view target, std::size_t most = 3);

struct CodeAction {
  std::string Title;
  bool Preferred = false;
  std::vector<TextEdit> Edits;
};
// Quick fixes for what stands in [range): for a link to no section, each
// nearest section's name as its target, and a new section of that name at
// the end of the link's area (or of the source); where an LF alone ends a
// line, every such line end made CR LF, and so where CR CR LF ends one; a
// misspelt directive word, the directive it was meant to be.
std::vector<CodeAction> CodeActions(const Document& d, ByteRange range);

// The analysis's diagnostics as the editor shows them: a link to no
// section gets the nearest section names as related places ("did you
// mean"), and is marked on the link; a duplicate section name is marked on
// the name, with the heading that has it first as a related place; an error
// at a character of an attribute or a code list is marked on the escape.
std::vector<Diagnostic> EditorDiagnostics(const Document& d);

}  // namespace helpc::lsp
