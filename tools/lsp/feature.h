// The language features, as functions from an open document and a byte
// offset in it to result values: ranges of bytes and texts in the source's
// code page. They answer from the document's last analysis and know nothing
// of the protocol's JSON (the method table turns their values into replies).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis.h"
#include "document.h"

namespace helpc::lsp {

// Whether two ranges of bytes meet (ends included).
inline bool Overlaps(ByteRange r, ByteRange range) { return r.Begin <= range.End && range.Begin <= r.End; }

// The link that a position stands in: from its backslash to its closing
// bracket, or to the end of its line where it is not closed.
const LinkInfo* LinkAt(const Analysis& a, std::uint32_t offset);

// The section a position names: the heading it stands in or the link it
// stands in (a link to no section names none).
std::optional<int> SectionAt(const Analysis& a, std::uint32_t offset);

// Go to definition: the heading of the section that the link at the offset
// leads to.
std::optional<ByteRange> Definition(const Document& d, std::uint32_t offset);

// Find references: the links to the section named at the offset, after the
// section's name where `declaration` asks for it.
std::optional<std::vector<ByteRange>> References(const Document& d, std::uint32_t offset, bool declaration);

struct HoverInfo {
  std::string Text;  // plain text
  ByteRange Range;
};
std::optional<HoverInfo> Hover(const Document& d, std::uint32_t offset);

struct CompletionItem {
  std::string Label;    // the section's name as its heading writes it
  std::string Detail;   // "section N" and its area
  std::string Order;    // sorts by section number
  std::string NewText;  // the name as this link's text writes it
};
struct Completions {
  ByteRange Replace;  // the link's text (or target) typed so far
  std::vector<CompletionItem> Items;
};
// The section names, where a link is open at the offset; none elsewhere.
Completions Complete(const Document& d, std::uint32_t offset);

struct Symbol {
  std::string Name;
  std::string Detail;  // empty for an area
  bool Area = false;
  ByteRange Range;
  ByteRange Selection;
  std::vector<Symbol> Children;
};
// The sections outside every area, then each area with its sections.
std::vector<Symbol> Symbols(const Document& d);

struct Fold {
  std::uint32_t StartLine = 0;
  std::uint32_t EndLine = 0;
};
// A fold for each section of more than one line.
std::vector<Fold> Folds(const Document& d);

struct RenameSpot {
  ByteRange Range;          // what the editor offers to rename
  std::string Placeholder;  // the name as its heading writes it
};
std::optional<RenameSpot> PrepareRename(const Document& d, std::uint32_t offset);

struct TextEdit {
  ByteRange Range;
  std::string NewText;
};
// Why a rename cannot be made.
struct RenameRefused {
  std::string Message;
};
// The edits that rename the section named at the offset to `name` (bytes):
// the heading keeps its identifier escapes; each link to it gets the new
// name as its target (\= added where it had none, so that its text stays).
std::variant<std::vector<TextEdit>, RenameRefused> Rename(const Document& d, std::uint32_t offset, std::string_view name);

struct InlayHint {
  std::uint32_t At = 0;  // right after the link's opening bracket, where the compiler writes it
  int Section = -1;      // the number written there
  std::string Tooltip;
};
// The number of the section each link in [range) leads to.
std::vector<InlayHint> InlayHints(const Document& d, ByteRange range);

struct SectionLink {
  ByteRange Range;    // the link, from its backslash to its closing bracket
  ByteRange Heading;  // the heading of the section it leads to
  std::string Tooltip;
};
// Each link that leads to a section of the source (not DUMMY, not to no
// section), in the order of the source.
std::vector<SectionLink> DocumentLinks(const Document& d);

}  // namespace helpc::lsp
