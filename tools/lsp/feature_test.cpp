// The features as values, without the protocol: what completion inserts
// and what rename writes must read back, through the analysis, as links to
// the section meant, whatever escapes its name holds.
#include "feature.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace helpc::lsp {
namespace {

Document Open(const std::string& bytes) {
  Document d;
  SetText(d, CodePage::kLatin1, bytes);  // latin-1: each byte is its own character
  Reanalyse(d);
  return d;
}

// Names that need escapes in a link's text: each closing bracket, a
// backslash, an identifier.
const std::string kSections =
    "\\area 1\r\n"
    "\\section Contents\r\n"
    "\\section a>b\r\n"
    "\\section c]d\r\n"
    "\\section e\\>f\\'7'\r\n"
    "\\section DOS\\\\notes\r\n";

TEST(Feature, CompletionInsertsTextThatLeadsToItsSection) {
  for (const char* opening : {"\\<", "\\[", "\\\\<", "\\<shown\\="}) {
    SCOPED_TRACE(opening);
    const std::string prefix = kSections + "see " + opening;
    const Document d = Open(prefix + "\r\n");
    const auto offset = static_cast<std::uint32_t>(prefix.size());
    const Completions c = Complete(d, offset);
    ASSERT_EQ(c.Items.size(), 5u);
    EXPECT_EQ(c.Replace.End, offset);
    const char closing = std::string(opening).find('[') != std::string::npos ? ']' : '>';
    for (std::size_t n = 0; n < c.Items.size(); ++n) {
      const std::string line = prefix.substr(0, c.Replace.Begin) + c.Items[n].NewText + closing;
      const Document back = Open(line + "\r\n");
      ASSERT_FALSE(back.Result.Links.empty()) << line;
      EXPECT_EQ(back.Result.Links.back().Section, static_cast<int>(n)) << line;
    }
  }
  // No link open at the cursor: nothing to offer.
  const std::string closed = kSections + "see \\<Contents> and ";
  EXPECT_TRUE(Complete(Open(closed + "\r\n"), static_cast<std::uint32_t>(closed.size())).Items.empty());
}

TEST(Feature, RenameEditsAndRefusals) {
  const std::string source = kSections + "\\<e\\>f> \\[Then\\=e\\>f]\r\n";
  const Document d = Open(source);
  const auto heading = static_cast<std::uint32_t>(source.find("e\\>f\\'7'"));
  const auto renamed = Rename(d, heading, "x]y>z");
  ASSERT_TRUE(std::holds_alternative<std::vector<TextEdit>>(renamed));
  const auto& edits = std::get<std::vector<TextEdit>>(renamed);
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].NewText, "x]y>z\\'7'");
  EXPECT_EQ(edits[1].NewText, "\\=x]y\\>z");
  EXPECT_EQ(edits[2].NewText, "x\\]y>z");
  // Applied from the last edit to the first, the links lead to the renamed
  // section still.
  std::string after = source;
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) after.replace(e->Range.Begin, e->Range.End - e->Range.Begin, e->NewText);
  const Document back = Open(after);
  ASSERT_EQ(back.Result.Links.size(), 2u);
  EXPECT_EQ(back.Result.Links[0].Section, 3);
  EXPECT_EQ(back.Result.Links[1].Section, 3);
  EXPECT_EQ(back.Result.Sections[3].Identifier, 7);

  const struct {
    const char* Name;
    const char* Says;
  } refused[] = {
      {"   ", "empty"}, {"a\\b", "backslash"}, {"line\r\nend", "line end"}, {"  CONTENTS ", "section 0"},
      {"0123456789012345678901234567890123456789012345678901234567890123456789012345678901", "80"},
  };
  for (const auto& r : refused) {
    const auto result = Rename(d, heading, r.Name);
    ASSERT_TRUE(std::holds_alternative<RenameRefused>(result)) << r.Name;
    EXPECT_NE(std::get<RenameRefused>(result).Message.find(r.Says), std::string::npos) << std::get<RenameRefused>(result).Message;
  }
  EXPECT_TRUE(std::holds_alternative<RenameRefused>(Rename(d, 0, "Anything")));  // \area names no section
}

}  // namespace
}  // namespace helpc::lsp
