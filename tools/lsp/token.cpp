/*
 * Walks a document line by line, lets the classifier decide what a line is, and turns it into
 * tokens whose byte offsets count from the start of the document. A comment line becomes a single
 * token, while directive and body lines go to helpers that append to the same vector. The helpers
 * work on offsets within the line, and adding the line's start on each append is what makes them
 * absolute.
 */
#include "token.h"

#include <optional>

#include "scan/classify.h"
#include "scan/escapes.h"

namespace helpc::lsp {

namespace {

void AddToken(std::vector<Token>& tokens, std::uint32_t base, std::size_t begin, std::size_t end, TokenKind kind) {
  // Empty ranges are dropped here, so callers pass them unchecked: an area without digits, or two
  // identifiers with nothing between them.
  if (end > begin) tokens.push_back({base + static_cast<std::uint32_t>(begin), base + static_cast<std::uint32_t>(end), kind});
}

void DirectiveTokens(std::vector<Token>& tokens, std::uint32_t base, std::string_view text, int word) {
  int after = 0;
  const Directive which = DirectiveAt(text, word, &after);
  if (which == Directive::kNone) return;
  // word and after are used as columns counted from 1. With word 2 and after 6 the token is [0,
  // 5): the byte before the word is included.
  AddToken(tokens, base, static_cast<std::size_t>(word - 2), static_cast<std::size_t>(after - 1), TokenKind::kKeyword);
  std::size_t i = static_cast<std::size_t>(after - 1);
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (which == Directive::kArea) {
    std::size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    AddToken(tokens, base, i, j, TokenKind::kNumber);
  } else if (which == Directive::kSection) {
    const std::string_view name = text.substr(i);
    std::size_t from = 0;
    for (const EscapeSpan& e : NameEscapes(name)) {
      if (e.Kind != EscapeKind::kIdentifier) continue;
      // Escape offsets count from the start of name, so i is added back. The name is cut around
      // each identifier, and from marks where the next plain piece begins.
      AddToken(tokens, base, i + from, i + e.Begin, TokenKind::kClass);
      AddToken(tokens, base, i + e.Begin, i + e.End, TokenKind::kNumber);
      from = e.End;
    }
    AddToken(tokens, base, i + from, text.size(), TokenKind::kClass);
  }
}

void BodyTokens(std::vector<Token>& tokens, std::uint32_t base, std::string_view text) {
  // link is set while a link is open and target once its target has begun; both start empty on
  // each line.
  std::optional<std::size_t> link, target;
  for (const EscapeSpan& e : BodyEscapes(text, text.size())) {
    if (e.Kind == EscapeKind::kLinkOpen) {
      link = e.Begin;
    } else if (!link) {
      if (e.Kind == EscapeKind::kAttribute || e.Kind == EscapeKind::kCodeList) AddToken(tokens, base, e.Begin, e.End, TokenKind::kMacro);
    } else if (e.Kind == EscapeKind::kTarget && !target) {
      AddToken(tokens, base, *link, e.Begin, TokenKind::kFunction);
      target = e.Begin;
    } else if (e.Kind == EscapeKind::kLinkClose) {
      // Without a target the whole link is one function token; with one, the part before it was
      // already emitted and only the target remains.
      AddToken(tokens, base, target.value_or(*link), e.End, target ? TokenKind::kString : TokenKind::kFunction);
      link.reset();
      target.reset();
    }
  }
  // A link still open at the end of the line is coloured up to there.
  if (link) AddToken(tokens, base, target.value_or(*link), text.size(), target ? TokenKind::kString : TokenKind::kFunction);
}

}  // namespace

std::vector<Token> SemanticTokens(const Document& d) {
  std::vector<Token> tokens;
  for (std::size_t line = 0; line < d.Lines.LineCount(); ++line) {
    const std::uint32_t start = d.Lines.LineStart(line);
    const std::string_view text = std::string_view(d.Bytes).substr(start, d.Lines.LineEnd(line) - start);
    int word = 0;
    switch (ClassifyLine(text, &word)) {
      case LineKind::kComment:
        AddToken(tokens, start, 0, text.size(), TokenKind::kComment);
        break;
      case LineKind::kDirective:
        DirectiveTokens(tokens, start, text, word);
        break;
      case LineKind::kBody:
        BodyTokens(tokens, start, text);
        break;
    }
  }
  return tokens;
}

}  // namespace helpc::lsp
