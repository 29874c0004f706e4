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

namespace helpc {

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
