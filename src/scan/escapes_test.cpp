#include "scan/escapes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/body_scan.h"

namespace helpc {
namespace {

// Where a link is open at the end of a line: -1 for none, else the offset of
// its text (or target) and its closing bracket.
TEST(Escapes, OpenLinkAtTheEndOfALine) {
  struct Case {
    const char* Line;
    int Text;
    char Closing;
  };
  const Case cases[] = {
      {"plain text", -1, 0},
      {"see \\<", 6, '>'},
      {"see \\[Ke", 6, ']'},
      {"see \\<Keys> and", -1, 0},
      {"\\<a\\>b", 2, '>'},           // \> is a character of the text
      {"\\[a>b", 2, ']'},             // > does not close a [ link
      {"\\<shown\\=tar", 9, '>'},     // the target is what is typed
      {"\\<x\\=y\\=z", 8, '>'},       // the last \= wins, as in pass 2
      {"\\\\<In", 3, '>'},            // \\< opens a link at the second backslash
      {"\\<a\\<b", 2, '>'},           // \< inside a link is no new link
      {"\\(1,2)\\<", 8, '>'},
      {"\\{60,62}>\\<", 11, '>'},
      {"\\{\\<x}", -1, 0},            // inside a code list up to its }
      {"\\<a\\(1)>b", -1, 0},
      {"\\<a\\(x>", -1, 0},           // a bad attribute stops at the x; > closes
      {"\\<a\\{62}", 2, '>'},         // a code list's > closes nothing
      {"\\<a\\", 2, '>'},             // an escape still being typed
      {"\\", -1, 0},
  };
  for (const Case& c : cases) {
    const std::string line = c.Line;
    const auto open = FindOpenLink(line, line.size());
    if (c.Text < 0) {
      EXPECT_FALSE(open.has_value()) << c.Line;
      continue;
    }
    ASSERT_TRUE(open.has_value()) << c.Line;
    EXPECT_EQ(open->Text, static_cast<std::size_t>(c.Text)) << c.Line;
    EXPECT_EQ(open->Closing, static_cast<unsigned char>(c.Closing)) << c.Line;
  }
  // Only the bytes before the column count.
  EXPECT_TRUE(FindOpenLink("\\<ab>", 3).has_value());
  EXPECT_FALSE(FindOpenLink("\\<ab>", 5).has_value());
  EXPECT_FALSE(FindOpenLink("\\<ab>", 1).has_value());
  EXPECT_FALSE(FindOpenLink("\\<ab>", 99).has_value());
}

// On random lines the open link is the one the compiler's own body scan
// leaves unclosed at the end of the line.
TEST(Escapes, OpenLinkAgreesWithTheBodyScan) {
  static const char* kPieces[] = {"\\", "<", ">", "[", "]", "=", "(", ")", "{", "}", ",", "'", "*", "-",
                                  "1", "16", "a", " ", "\\<", "\\[", "\\=", "\\\\", "\\(", "\\{"};
  std::mt19937 rng(7);
  DiscardSink discard;
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const std::size_t n = rng() % 24;
    for (std::size_t i = 0; i < n; ++i) line += kPieces[rng() % std::size(kPieces)];
    if (line.size() > 255) line.resize(255);
    ScanState s = ScanOf(line, discard);
    s.Pass = 1;
    bool open = false;
    int start = 0;
    unsigned char closing = 0;
    ScanBodyLinks(s, 1, [&](int at, const Text&, int& p) {
      open = p > s.CurrentLine.Length();
      start = at;
      closing = s.CurrentLine.At(at - 1) == '<' ? '>' : ']';
    });
    const auto found = FindOpenLink(line, line.size());
    ASSERT_EQ(found.has_value(), open) << line;
    if (!open) continue;
    EXPECT_EQ(found->Closing, closing) << line;
    EXPECT_GE(found->Text, static_cast<std::size_t>(start - 1)) << line;
  }
}

// The spans of a body line and of a heading's name, as the body scan and
// the name scanner meet them.
TEST(Escapes, Spans) {
  using K = EscapeKind;
  const std::string line = "a\\(1,2)b\\{65*3}\\<x\\>y\\(3)\\=T\\\\>\\q\\'2' \\[z]";
  const std::vector<EscapeSpan> spans = BodyEscapes(line, line.size());
  const std::vector<std::pair<K, std::string>> expected = {
      {K::kAttribute, "\\(1,2)"}, {K::kCodeList, "\\{65*3}"}, {K::kLinkOpen, "\\<"}, {K::kCharacter, "\\>"},
      {K::kAttribute, "\\(3)"}, {K::kTarget, "\\="}, {K::kCharacter, "\\\\"}, {K::kLinkClose, ">"},
      {K::kLinkOpen, "\\["}, {K::kLinkClose, "]"},
  };
  ASSERT_EQ(spans.size(), expected.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].Kind, expected[i].first) << i;
    EXPECT_EQ(line.substr(spans[i].Begin, spans[i].End - spans[i].Begin), expected[i].second) << i;
  }
  const std::vector<EscapeSpan> name = NameEscapes("Intro\\'12' a\\>b\\q");
  ASSERT_EQ(name.size(), 2u);
  EXPECT_EQ(name[0].Kind, K::kIdentifier);
  EXPECT_EQ(name[0].Begin, 5u);
  EXPECT_EQ(name[0].End, 10u);
  EXPECT_EQ(name[1].Kind, K::kCharacter);
}

TEST(Escapes, IdentifiersAndLinkTexts) {
  EXPECT_EQ(IdentifierEscapes("Getting started\\'2'"), "\\'2'");
  EXPECT_EQ(IdentifierEscapes("a\\'1' b\\'22'"), "\\'1'\\'22'");
  EXPECT_EQ(IdentifierEscapes("a\\\\'1'"), "");  // \\ is a backslash, the quote plain
  EXPECT_EQ(IdentifierEscapes("cut\\'12"), "\\'12");
  EXPECT_EQ(IdentifierEscapes("none"), "");

  EXPECT_EQ(LinkTextOf("a>b", '>'), "a\\>b");
  EXPECT_EQ(LinkTextOf("a>b", ']'), "a>b");
  EXPECT_EQ(LinkTextOf("a\\>b", '>'), "a\\>b");  // already a character of the name
  EXPECT_EQ(LinkTextOf("x]\\\\y", ']'), "x\\]\\\\y");
}

}  // namespace
}  // namespace helpc
