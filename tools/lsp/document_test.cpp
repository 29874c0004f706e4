// The editor's lines of a document kept up to date edit by edit: after
// every step of random edits (line ends of every kind among them, wide
// characters, which take two UTF-16 units, too) they are the lines of the text read afresh.
#include "document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace helpc::lsp {
namespace {

TEST(Document, LinesFollowEveryEdit) {
  std::mt19937 random(7);
  const std::string pieces[] = {"\r", "\n", "\r\n", "x", "ab", "\xE2\x96\x88", "\\<A>", "\r\r\n", "\n\r", "\xF0\x9F\x98\x80"};
  for (int round = 0; round < 200; ++round) {
    Document d;
    std::string text;
    for (int k = 0; k < 12; ++k) text += pieces[random() % std::size(pieces)];
    SetText(d, CodePage::kCp437, text);
    for (int step = 0; step < 40; ++step) {
      const auto size = static_cast<std::uint32_t>(d.Bytes.size());
      const std::uint32_t a = size == 0 ? 0 : static_cast<std::uint32_t>(random() % (size + 1));
      const std::uint32_t b = std::min<std::uint32_t>(size, a + static_cast<std::uint32_t>(random() % 4));
      std::string inserted;
      for (int k = static_cast<int>(random() % 3); k > 0; --k) inserted += pieces[random() % std::size(pieces)];
      ReplaceText(d, CodePage::kCp437, a, b, inserted);
      const EditorLines lines(d.Bytes, d.Wide);
      ASSERT_EQ(d.Lines.LineCount(), lines.LineCount()) << "round " << round << " step " << step;
      for (std::size_t l = 0; l < lines.LineCount(); ++l) {
        ASSERT_EQ(d.Lines.LineStart(l), lines.LineStart(l)) << "line " << l;
        ASSERT_EQ(d.Lines.LineEnd(l), lines.LineEnd(l)) << "line " << l;
      }
      for (std::uint32_t o = 0; o <= d.Bytes.size(); ++o) {
        const Position p = lines.ToPosition(o);
        ASSERT_EQ(d.Lines.ToPosition(o).Character, p.Character) << "offset " << o;
        ASSERT_EQ(d.Lines.ToOffset(p), lines.ToOffset(p));
      }
    }
  }
}

}  // namespace
}  // namespace helpc::lsp
