#include "scan/name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/scan_fixture_test.h"

namespace helpc {
namespace {

using namespace scantest;

// A line that starts with "\section" is a heading, scanned from position 9
// with no closing character; one that starts with "\<" or "\[" is a link,
// scanned from position 3 up to '>' or ']'.
struct NameRow {
  std::string Line;
  int Pass;
  std::string Name;
  int PAfter;
  Diags Diagnostics = {};
  std::optional<std::string> Edited = std::nullopt;  // none: the line is unchanged
  int Pending = kAny;                                // the identifier scanned
};

void RunNameRows(const std::vector<NameRow>& rows) {
  for (const NameRow& r : rows) {
    const bool heading = r.Line.rfind("\\section", 0) == 0;
    ASSERT_TRUE(heading || r.Line.rfind("\\<", 0) == 0 || r.Line.rfind("\\[", 0) == 0) << r.Line;
    const unsigned char closing = heading ? '\0' : r.Line[1] == '<' ? '>' : ']';
    for (const char poison : kPoisons) {
      SCOPED_TRACE("line [" + r.Line + "] pass " + std::to_string(r.Pass) + " poison " + std::to_string(int(poison)));
      Bench b;
      b.Load(r.Line, r.Pass, static_cast<unsigned char>(poison));
      int identifier = -1;
      int p = heading ? 9 : 3;
      const Text name = ScanName(b.Scan, p, closing, heading, identifier);
      EXPECT_EQ(name.Str(), r.Name);
      EXPECT_EQ(p, r.PAfter);
      EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
      EXPECT_EQ(b.Scan.ErrorSeen, !r.Diagnostics.empty());
      EXPECT_EQ(b.Line(), r.Edited.value_or(r.Line));
      if (r.Pending != kAny) {
        EXPECT_EQ(identifier, r.Pending);
      }
      // Telling events what it meets changes nothing of the scan.
      Bench told;
      told.Load(r.Line, r.Pass, static_cast<unsigned char>(poison));
      struct : NameEvents {
      } quiet;
      int told_identifier = -1;
      int told_p = heading ? 9 : 3;
      EXPECT_EQ(ScanName(told.Scan, told_p, closing, heading, told_identifier, quiet).Str(), r.Name);
      EXPECT_EQ(told_p, r.PAfter);
      EXPECT_EQ(told.Out.Written, b.Out.Written);
      EXPECT_EQ(told.Line(), b.Line());
    }
  }
}

// What a name is made of, as the events tell it: the positions of every
// piece, so that a reader can show the name as written.
struct EventLog final : NameEvents {
  std::string Log;
  void Plain(int from, int to) override { Log += "plain " + std::to_string(from) + "-" + std::to_string(to) + "; "; }
  void Escaped(int escape, unsigned char ch) override {
    Log += "escaped " + std::to_string(escape) + " " + std::string(1, static_cast<char>(ch)) + "; ";
  }
  void Attribute(int escape, int end, int fg, int bg) override {
    Log += "attribute " + std::to_string(escape) + "-" + std::to_string(end) + " " + std::to_string(fg) + "," +
           std::to_string(bg) + "; ";
  }
  void CodeList(int escape, int end, const Text& chars) override {
    Log += "codes " + std::to_string(escape) + "-" + std::to_string(end) + " " + chars.Str() + "; ";
  }
  void Target(int escape) override { Log += "target " + std::to_string(escape) + "; "; }
  void Uncollected(int escape, int end) override {
    Log += "uncollected " + std::to_string(escape) + "-" + std::to_string(end) + "; ";
  }
};

TEST(ScanName, EventsTellEveryPiece) {
  const struct {
    std::string Line;
    int Pass;
    std::string Log;
  } rows[] = {
      {R"(\<ab  c\\d\>\(3)\{65}>)", 1,
       "plain 3-5; plain 5-6; plain 6-7; plain 7-8; escaped 8 \\; plain 10-11; escaped 11 >; attribute 13-17 3,-1; "
       "codes 17-22 A; "},
      {R"(\<a\'1'\qb\=c>)", 1, "plain 3-4; uncollected 4-8; uncollected 8-10; plain 10-11; target 11; plain 13-14; "},
      {R"(\<a\=b\=c>)", 2, "plain 3-4; target 4; plain 6-7; target 7; plain 9-10; "},
  };
  for (const auto& r : rows) {
    Bench b;
    b.Load(r.Line, r.Pass, ' ');
    EventLog log;
    int p = 3, identifier = -1;
    ScanName(b.Scan, p, '>', false, identifier, log);
    EXPECT_EQ(log.Log, r.Log) << r.Line;
  }
}

TEST(ScanName, Headings) {
  RunNameRows({
      {R"(\section  Getting   started\'12')", 1, "GETTING STARTED", 33, {}, std::nullopt, 12},
      {R"(\section  Getting   started\'12')", 2, "GETTING STARTED", 28, {}, R"(\section  Getting   started)", 12},
      {R"(\section Intro\'5' more)", 1, "INTRO MORE", 24, {}, std::nullopt, 5},
      {R"(\section Intro\'5' more)", 2, "INTRO MORE", 20, {}, R"(\section Intro more)", 5},
      {R"(\section A\'1'\'2')", 1, "A", 19, {}, std::nullopt, 2},
      {R"(\section A\'1'\'2')", 2, "A", 11, {}, R"(\section A)", 2},
      {R"(\section \'5')", 1, "", 14, {}, std::nullopt, 5},
      {R"(\section abc)", 1, "ABC", 13, {}, std::nullopt, -1},  // never a missing bracket
      {R"(\section a>b])", 1, "A>B]", 14},
      {"\\section\tIntro", 1, "INTRO", 15},
      {R"(\section a\>b\]c\\d)", 1, "A>B]C\\D", 20},
      {std::string("\\section ab\0cd", 14), 1, "AB", 12},  // a NUL ends the heading
      {"\\section \xe4x", 1, "\xe4X", 12},
      {R"(\section a\{0}b)", 1, std::string("A\0B", 3), 16},  // only a NUL of the line ends it
      {R"(\section a\=b)", 1, "AB", 14, {{kEqInDef, 12}}},
      {R"(\section x\qy)", 1, "XY", 14, {{kBadEscape, 12}}},
      {R"(\section x\'7)", 1, "X", 14, {{kNoQuote, 14}}},
      {"\\section " + Repeat('x', 246), 1, Repeat('X', 246), 256},
  });
}

TEST(ScanName, Links) {
  const std::string x80 = Repeat('A', 80) + Repeat('B', 80) + Repeat('C', 80);
  RunNameRows({
      // Blanks and letter case.
      {R"(\<see   the Intro >)", 1, "SEE THE INTRO", 19},
      {"\\<see\tthe \t Intro\t>", 1, "SEE THE INTRO", 19},
      {R"(\<   >)", 1, "", 6},
      {R"(\< a  b >)", 1, "A B", 9},
      {"\\<\xe4\xc4z>", 1, "\xe4\xc4Z", 6},
      // The closing character, and the other bracket as a plain character.
      {R"(\<a>b>)", 1, "A", 4},
      {R"(\<a]b>)", 1, "A]B", 6},
      {R"(\[a>b])", 1, "A>B", 6},
      // Escapes.
      {R"(\<a\>b>)", 1, "A>B", 7},
      {R"(\[x\]y])", 1, "X]Y", 7},
      {R"(\<DOS\\NOTES>)", 1, "DOS\\NOTES", 13},
      {R"(\<A\(14)B>)", 1, "AB", 10},
      {R"(\<\{65,66}C>)", 1, "ABC", 12},
      {R"(\<a\qb>)", 1, "AB", 7, {{kBadEscape, 5}}},
      {R"(\<a\<b>)", 1, "AB", 7, {{kBadEscape, 5}}},
      {R"(\<a\'3'b>)", 1, "AB", 9, {{kIdInLink, 5}}, std::nullopt, 3},
      // Characters of a code list are collected unchanged, and count as the
      // last character for the next ordinary blank.
      {R"(\<\{32,32}x>)", 1, "  X", 12},
      {R"(\<x\{32} y>)", 1, "X Y", 11},
      {R"(\<x\{32,32}>)", 1, "X ", 12},
      {R"(\<\{32} x>)", 1, " X", 10},
      {R"(\<\{9}x>)", 1, "\tX", 8},
      {R"(\<a\{9} b>)", 1, "A\t B", 10},
      {R"(\<\{97}b>)", 1, "AB", 9},
      // Diagnostics of the escapes inside a name.
      {R"(\<a\(16)b>)", 1, "AB", 10, {{kFgOver, 8}}},
      {R"(\<\{65*0}b>)", 1, "AB", 11, {{kBadRepeat, 9}}},
      {R"(\<\{65)", 1, "", 7, {{kNoBrace, 7}, {kNoClose, 7}}},
      {R"(\<a\(3x>)", 1, "AX", 8, {{kNoParen, 7}}},
      {R"(\<\{62}x>)", 1, ">X", 9},  // a '>' from a code list does not close
      // More than 255 characters through code lists: the rest is dropped.
      {R"(\<\{65*80,66*80,67*80,68*80}\{69}>)", 1, x80 + Repeat('D', 15), 34},
      {R"(\<x\{65*80,66*80,67*80,68*80}>)", 1, "X" + x80 + Repeat('D', 14), 30},
      {R"(\<\{65*80,66*80,67*80,68*80}yz>)", 1, x80 + Repeat('D', 15), 31},
      // The line ends first.
      {R"(\<abc)", 1, "ABC", 6, {{kNoClose, 6}}},
      {R"(\<)", 1, "", 3, {{kNoClose, 3}}},
      {R"(\[abc>)", 1, "ABC>", 7, {{kNoClose, 7}}},
      {"\\<" + Repeat('a', 253), 1, Repeat('A', 253), 256, {{kNoClose, 256}}},
      // A backslash as the last character: stepped over, nothing collected.
      {R"(\<abc\)", 1, "ABC", 7, {{kNoClose, 7}}},
      {R"(\<abc\)", 2, "ABC", 7, {{kNoClose, 7}}},
      {"\\<" + Repeat('a', 252) + "\\", 2, Repeat('A', 252), 256, {{kNoClose, 256}}},
  });
}

TEST(ScanName, LinkTargets) {
  RunNameRows({
      {R"(\<Hello\=World>)", 1, "HELLOWORLD", 15},
      {R"(\<Hello\=World>)", 2, "WORLD", 8, {}, R"(\<Hello>)"},
      {R"(\<x\=y\=z>)", 1, "XYZ", 10},
      {R"(\<x\=y\=z>)", 2, "Z", 4, {}, R"(\<x>)"},
      {R"(\<X\=>)", 2, "", 4, {}, R"(\<X>)"},
      {R"(\<Read the introduction\=Intro>)", 2, "INTRO", 24, {}, R"(\<Read the introduction>)"},
      {R"(\[Keys\=Keyboard])", 2, "KEYBOARD", 7, {}, R"(\[Keys])"},
      {R"(\<a \=  b >)", 2, "B", 5, {}, R"(\<a >)"},
      {R"(\<a\=\{66,67}d>)", 2, "BCD", 4, {}, R"(\<a>)"},
      // Without a closing bracket the target runs to the end of the line,
      // and the nested scan reports it once.
      {R"(\<a\=b)", 1, "AB", 7, {{kNoClose, 7}}},
      {R"(\<a\=b)", 2, "B", 4, {{kNoClose, 7}}, R"(\<a)"},
  });
}

// A report raised inside the nested scan of a target shows the line before
// the target is cut out.
TEST(ScanName, ReportInTargetShowsTheUncutLine) {
  Bench b;
  b.Load(R"(\<a\=b\qc>)", 2, ' ');
  b.Scan.LineNumber = 3;
  int p = 3;
  EXPECT_EQ(ScanName(b.Scan, p, '>').Str(), "BC");
  EXPECT_EQ(b.Out.Written,
            "LORECAST Error at line 3:  Invalid escape sequence\r\n"
            "\\<a\\=b\\qc>\r\n"
            "       ^ \r\n");
  EXPECT_EQ(b.Line(), R"(\<a>)");
  EXPECT_EQ(p, 4);
}

}  // namespace
}  // namespace helpc

namespace helpc {
namespace {

using namespace scantest;

// What ScanName collects from `text` in a link closed by `closing` (pass 1),
// or nothing when the text does not read as a whole link name.
std::optional<std::string> ScannedLink(const std::string& text, unsigned char closing) {
  const std::string line = std::string("\\") + (closing == '>' ? '<' : '[') + text + static_cast<char>(closing);
  if (line.size() > static_cast<std::size_t>(Text::kMax)) return std::nullopt;
  Bench b;
  b.Load(line, 1, 0);
  int p = 3;
  const Text name = ScanName(b.Scan, p, closing);
  if (b.Scan.ErrorSeen || p != static_cast<int>(line.size())) return std::nullopt;
  return name.Str();
}

// The collected characters of a name as ScanName returns them: one blank
// more where it ends in one (the scanner drops one trailing blank).
std::string ToCollect(const std::string& name) { return !name.empty() && name.back() == ' ' ? name + ' ' : name; }

TEST(EncodeNameChars, ShortestTextsThatScanBack) {
  struct Row {
    std::string Name;
    unsigned char Closing;
    std::string Text;
  };
  const std::vector<Row> rows = {
      {"INTRO", '>', "INTRO"},
      {"A>B", '>', "A\\>B"},
      {"A]B", '>', "A]B"},
      {"A]B", ']', "A\\]B"},
      {"DOS\\NOTES", '>', "DOS\\\\NOTES"},
      {"A B", '>', "A B"},
      {"A  B", '>', "A \\{32}B"},
      {" LEAD", '>', "\\{32}LEAD"},
      {"TRAIL ", '>', "TRAIL \\{32}"},
      {"A\tB", '>', "A\\{9}B"},
      {std::string("A\rB\x1a", 4), '>', "A\\{13}B\\{26}"},
      {"AAAAAAAAAABCDEFGH", '>', "A\\{65*9-72}"},
      {"", '>', ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    const std::string text = EncodeNameChars(ToCollect(r.Name), -1, r.Closing);
    EXPECT_EQ(text, r.Text);
    EXPECT_EQ(ScannedLink(text, r.Closing), r.Name);
  }
}

// ScanName(Encode(x)) == x for random names of every byte but a-z (which a
// name never holds once normalised), from each place the scanner may stand
// when the text begins: at the top, behind a backslash, in a code list
// before an item, and after one.
TEST(EncodeNameChars, RandomNamesScanBack) {
  struct Start {
    std::string Before;     // the text in front of the encoded one
    std::string Collected;  // what the scanner collected from it
    NameStart Where;
  };
  const Start starts[] = {{"", "", NameStart::kTop},
                          {"X\\", "X", NameStart::kEscape},
                          {"\\{", "", NameStart::kListItem},
                          {"Q\\{66", "QB", NameStart::kListNext}};
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFu; };
  static constexpr char kAlphabet[] = " \t\\>]{}()=',-*AB09\r\x1a\x80\xff";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    const std::size_t length = next() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      unsigned char c = next() % 3 == 0 ? static_cast<unsigned char>(next() & 0xFF)
                                        : static_cast<unsigned char>(alphabet[next() % alphabet.size()]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      name += static_cast<char>(c);
    }
    for (const unsigned char closing : {'>', ']'}) {
      for (const Start& s : starts) {
        const std::string whole = s.Collected + name;
        const int prev = s.Collected.empty() ? -1 : static_cast<unsigned char>(s.Collected.back());
        const std::string text = s.Before + EncodeNameChars(ToCollect(whole).substr(s.Collected.size()), prev,
                                                            closing, s.Where);
        SCOPED_TRACE("name \"" + whole + "\", text \"" + text + "\"");
        if (text.size() + 3 > static_cast<std::size_t>(Text::kMax)) continue;
        EXPECT_EQ(ScannedLink(text, closing), whole);
      }
    }
  }
}

}  // namespace
}  // namespace helpc
