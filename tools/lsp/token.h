// Semantic tokens: what each part of a source is, by the line classifier
// and the escape spans of scan/, for an editor without the grammar.
#pragma once

#include <cstdint>
#include <vector>

#include "document.h"

namespace helpc::lsp {

// What each part of the source is, for an editor without the grammar: the
// kinds in the order of the legend the server announces (the method table's
// semanticTokensProvider).
enum class TokenKind { kComment, kKeyword, kNumber, kClass, kFunction, kString, kMacro };

struct Token {
  std::uint32_t Begin = 0;  // bytes [Begin, End), within one line
  std::uint32_t End = 0;
  TokenKind Kind = TokenKind::kComment;
};
// Comment lines; directive words, area numbers, section names and their
// identifiers; links (their targets apart) and, outside links, attributes
// and code lists. In the order of the source.
std::vector<Token> SemanticTokens(const Document& d);

}  // namespace helpc::lsp
