/*
 * Indexes the lines of a text and keeps a document's bytes, wide-character offsets and line index
 * in step through an edit. SetText and ReplaceText rebuild the index from scratch but leave the
 * last analysis alone, so its ranges refer to the old bytes until Reanalyse runs.
 */
#include "document.h"

#include <algorithm>

namespace helpc::lsp {

EditorLines::EditorLines(std::string_view bytes, std::vector<std::uint32_t> wide)
    : Wide(std::move(wide)), Size(static_cast<std::uint32_t>(bytes.size())) {
  Starts.push_back(0);
  for (std::uint32_t i = 0; i < Size; ++i) {
    const char ch = bytes[i];
    if (ch != '\r' && ch != '\n') continue;
    Ends.push_back(i);
    // CR LF counts as one line end: for a, CR, LF, b the lists become Starts 0, 3 and Ends 1, 4.
    if (ch == '\r' && i + 1 < Size && bytes[i + 1] == '\n') ++i;
    Starts.push_back(i + 1);
  }
  Ends.push_back(Size);
}

Position EditorLines::ToPosition(std::uint32_t offset) const {
  offset = std::min(offset, Size);
  const auto it = std::upper_bound(Starts.begin(), Starts.end(), offset);
  const auto line = static_cast<std::size_t>(it - Starts.begin()) - 1;
  const std::uint32_t start = Starts[line];
  // An offset between CR and LF is shown at the end of the line's text.
  const std::uint32_t at = std::min(offset, Ends[line]);
  const auto w0 = std::lower_bound(Wide.begin(), Wide.end(), start);
  const auto w1 = std::lower_bound(w0, Wide.end(), at);
  return {static_cast<std::uint32_t>(line), at - start + static_cast<std::uint32_t>(w1 - w0)};
}

std::uint32_t EditorLines::ToOffset(Position p) const {
  if (p.Line >= Starts.size()) return Size;
  const std::uint32_t start = Starts[p.Line];
  const std::uint32_t end = Ends[p.Line];
  std::uint32_t off = start;
  std::uint32_t units = 0;
  for (auto w = std::lower_bound(Wide.begin(), Wide.end(), start); w != Wide.end() && *w < end; ++w) {
    if (units + (*w - off) >= p.Character) break;
    units += (*w - off) + 2;
    off = *w + 1;
    // With a wide character at byte 2 of the line, columns 3 and 4 both give byte 3: a column
    // inside the pair lands after it.
    if (units >= p.Character) return std::min(off, end);
  }
  return std::min(off + (p.Character - std::min(p.Character, units)), end);
}

void SetText(Document& d, CodePage page, std::string_view utf8) {
  d.Wide.clear();
  d.Bytes = Utf8ToBytes(page, utf8, &d.Wide);
  d.Lines = EditorLines(d.Bytes, d.Wide);
}

void ReplaceText(Document& d, CodePage page, std::uint32_t a, std::uint32_t b, std::string_view utf8) {
  // Splice the bytes, and shift the wide characters after the range.
  b = std::max(a, b);
  std::vector<std::uint32_t> wide;
  const std::string bytes = Utf8ToBytes(page, utf8, &wide);
  std::vector<std::uint32_t> all;
  for (const std::uint32_t w : d.Wide) {
    if (w < a) all.push_back(w);
  }
  for (const std::uint32_t w : wide) all.push_back(a + w);
  for (const std::uint32_t w : d.Wide) {
    // Replacing [2, 5) by one byte moves a wide character at 7 to 5; those inside the range are
    // dropped.
    if (w >= b) all.push_back(w - (b - a) + static_cast<std::uint32_t>(bytes.size()));
  }
  d.Bytes.replace(a, b - a, bytes);
  d.Wide = std::move(all);
  d.Lines = EditorLines(d.Bytes, d.Wide);
}

void Reanalyse(Document& d) { d.Result = Analyse(d.Bytes); }

}  // namespace helpc::lsp
