// The editor's lines of a document kept up to date edit by edit: after
// every step of random edits (line ends of every kind among them, wide
// characters, which take two UTF-16 units, too) they are the lines of the
// text read afresh; where the editor's LF stands for CR LF, no LF alone is
// left.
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
    // Half the rounds a document whose LF alone stands for CR LF on disk.
    d.CrLf = round % 2 == 1;
    std::string text;
    for (int k = 0; k < 12; ++k) text += pieces[random() % std::size(pieces)];
    SetText(d, CodePage::kCp437, text);
    for (int step = 0; step < 40; ++step) {
      // A range as the editor sends one: positions, which never stand
      // between the CR and the LF of a line end.
      const auto at = [&](std::uint32_t line) {
        return d.Lines.ToOffset({line, static_cast<std::uint32_t>(random() % 4)});
      };
      const auto l0 = static_cast<std::uint32_t>(random() % (d.Lines.LineCount() + 1));
      const std::uint32_t a = at(l0);
      const std::uint32_t b = std::max(a, at(l0 + static_cast<std::uint32_t>(random() % 2)));
      std::string inserted;
      for (int k = static_cast<int>(random() % 3); k > 0; --k) inserted += pieces[random() % std::size(pieces)];
      ReplaceText(d, CodePage::kCp437, a, b, inserted);
      const EditorLines lines(d.Bytes, d.Wide);
      if (d.CrLf) {
        for (std::size_t i = 0; i < d.Bytes.size(); ++i) {
          ASSERT_TRUE(d.Bytes[i] != '\n' || (i > 0 && d.Bytes[i - 1] == '\r')) << "an LF alone at " << i;
        }
      }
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
