// Escapes of a help source as an editor sees them: a line of the source as
// it stands in the editor (any length, not yet a logical line of the
// compiler), read by the rules of the body scan and the name scanner, so
// that a tool that edits names and links never takes escapes apart itself.
// Offsets are 0-based byte offsets into the line given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helpc {

// An escape as it stands in a line: [Begin, End) from its backslash.
enum class EscapeKind {
  kAttribute,   // \(fg,bg)
  kCodeList,    // \{...}
  kLinkOpen,    // \< or \[
  kTarget,      // \= in a link
  kLinkClose,   // the closing bracket (one character, no backslash)
  kCharacter,   // \\, \> or \] in a link or a name
  kIdentifier,  // \'n'
};

struct EscapeSpan {
  EscapeKind Kind;
  std::size_t Begin = 0;
  std::size_t End = 0;
};

// The escapes of a body line in the bytes before `column`, in order, read
// as the body scan reads them (see FindOpenLink).
std::vector<EscapeSpan> BodyEscapes(std::string_view line, std::size_t column);

// The escapes of a heading's name as written (\'n', \\, \>, \], attributes
// and code lists), in order.
std::vector<EscapeSpan> NameEscapes(std::string_view written);

// A link that is still open: its text (or, after \=, its target) begins at
// Text, and Closing ('>' or ']') would close it.
struct OpenLink {
  std::size_t Text = 0;
  unsigned char Closing = '>';
};

// The link open at `column` of `line`, reading the bytes before `column`
// as the body scan does: \< and \[ open a link (also in \\< and \\[, where
// the second backslash opens it), attributes \(...) and code lists \{...}
// are stepped over; in a link's text \\, \> and \] are characters, \= starts
// the target, and the closing bracket closes it.
std::optional<OpenLink> FindOpenLink(std::string_view line, std::size_t column);

// The section identifiers \'n' of a heading's name as written, in their
// order and as they stand (an identifier cut short by the end of the name is
// taken as far as it goes).
std::string IdentifierEscapes(std::string_view written);

// A heading's name as written, made the text or target of a link closed by
// `closing`: each plain `closing` gains a backslash; escapes stay as they
// are (\> and \] read the same in a heading and in a link).
std::string LinkTextOf(std::string_view written, unsigned char closing);

}  // namespace helpc
