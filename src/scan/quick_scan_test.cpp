// The quick scan must never take what the full scan would report: each
// quick answer "yes" is checked against the full scanner on the same text,
// over tables of the forms a manual uses and over many seeded random
// texts. Every text lies at the very end of a heap block of its own size,
// so that a read past its end is caught under the address sanitizer.
#include "scan/quick_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scan/arguments.h"
#include "scan/body_scan.h"
#include "scan/name.h"
#include "scan/scan_fixture_test.h"

namespace helpc {
namespace {

using namespace scantest;

// The bytes of `s` in a heap block of exactly their size.
struct Exact {
  std::unique_ptr<unsigned char[]> Bytes;
  int Count;
  explicit Exact(const std::string& s)
      : Bytes(std::make_unique<unsigned char[]>(s.empty() ? 1 : s.size())), Count(static_cast<int>(s.size())) {
    std::memcpy(Bytes.get(), s.data(), s.size());
  }
};

struct Random {
  std::uint64_t State;
  explicit Random(std::uint64_t seed) : State(seed * 0x9E3779B97F4A7C15u + 1) {}
  int Below(int n) {
    State ^= State >> 12;
    State ^= State << 25;
    State ^= State >> 27;
    return static_cast<int>(((State * 2685821657736338717u) >> 33) % static_cast<std::uint64_t>(n));
  }
};

// A text of random pieces.
std::string Pieces(Random& r, const std::vector<std::string>& pieces, int most) {
  std::string s;
  const int n = r.Below(most + 1);
  for (int i = 0; i < n; ++i) s += pieces[static_cast<std::size_t>(r.Below(static_cast<int>(pieces.size())))];
  return s;
}

// The full scanner on `line` from the escape at 1-based position `at`:
// the end (0-based, just past what it consumed) and whether it reported.
struct Full {
  int End;
  bool Reported;
};

Full FullAttribute(const std::string& line, int at) {
  Bench b;
  b.Load(line, 1, 0);
  int p = at, fg = 0, bg = 0;
  ScanAttribute(b.Scan, p, fg, bg);
  return {p - 1, b.Scan.ErrorSeen};
}

Full FullCodeList(const std::string& line, int at) {
  Bench b;
  b.Load(line, 1, 0);
  int p = at;
  ScanCodeList(b.Scan, p);
  return {p - 1, b.Scan.ErrorSeen};
}

TEST(QuickScan, AttributesAndCodeListsAsTheFullScanTakesThem) {
  struct Row {
    std::string Text;  // from the '(' or '{' on
    bool Quick;        // the quick scan takes it
  };
  const std::vector<Row> attributes = {
      {"(14,1)", true}, {"(15)", true}, {"()", true}, {"(,3)", true}, {"(0,0)x", true}, {"(16)", false},
      {"(1,16)", false}, {"(,)", false}, {"(1", false}, {"(", false}, {"(x)", false}, {"(1,2", false},
      {"(015)", false},  // taken by the full scan; left to it
  };
  for (const Row& r : attributes) {
    SCOPED_TRACE(r.Text);
    const Exact e(r.Text);
    int end = -1;
    EXPECT_EQ(QuickAttribute(e.Bytes.get(), e.Count, 0, end), r.Quick);
    if (r.Quick) {
      const Full f = FullAttribute(r.Text, 1);
      EXPECT_FALSE(f.Reported);
      EXPECT_EQ(end, f.End);
    }
  }
  const std::vector<Row> lists = {
      {"{65*3,97-99}", true}, {"{196*10}", true}, {"{}", true}, {"{65,}", true}, {"{0-255}", true},
      {"{65 66}", false},    {"{256}", false},   {"{65*0}", false}, {"{65*81}", false}, {"{66-65}", false},
      {"{65-256}", false},   {"{,}", false},     {"{65", false},    {"{", false},       {"{a}", false},
  };
  for (const Row& r : lists) {
    SCOPED_TRACE(r.Text);
    const Exact e(r.Text);
    int end = -1;
    EXPECT_EQ(QuickCodeList(e.Bytes.get(), e.Count, 0, end), r.Quick);
    if (r.Quick) {
      const Full f = FullCodeList(r.Text, 1);
      EXPECT_FALSE(f.Reported);
      EXPECT_EQ(end, f.End);
    }
  }
  // Random texts: whatever the quick scan takes, the full scan takes
  // without a report and ends at the same place.
  const std::vector<std::string> pieces = {"1", "5", "9", "25", "300", ",", "*", "-", ")", "}", "x", " ", "0"};
  int taken = 0;
  for (int seed = 0; seed < 20000; ++seed) {
    Random r(static_cast<std::uint64_t>(seed));
    const bool attribute = seed % 2 == 0;
    std::string text = attribute ? "(" : "{";
    text.append(Pieces(r, pieces, 8));
    const Exact e(text);
    int end = -1;
    if (attribute ? QuickAttribute(e.Bytes.get(), e.Count, 0, end) : QuickCodeList(e.Bytes.get(), e.Count, 0, end)) {
      const Full f = attribute ? FullAttribute(text, 1) : FullCodeList(text, 1);
      ASSERT_FALSE(f.Reported) << text;
      ASSERT_EQ(end, f.End) << text;
      ++taken;
    }
  }
  EXPECT_GT(taken, 1000);  // the quick scan is not one that takes nothing
}

// The name that the full scan collects from a link text.
std::string FullName(const std::string& text) {
  Bench b;
  std::string line = "\\<";
  line.append(text).append(">");
  b.Load(line, 1, 0);
  int p = 3;
  return ScanName(b.Scan, p, '>').Str();
}

TEST(QuickScan, NamesAsTheFullScanNormalisesThem) {
  const std::vector<std::string> table = {
      "",  " ", "Index", "index ", " index", "see   the Intro ", "see\tthe\t\tIntro", "a  b", "\xe4x", "Zz09-_",
      std::string(32, 'q'), std::string(31, 'q') + " ", std::string(33, 'q'), std::string(40, ' ') + "x",
  };
  const auto check = [](const std::string& text) {
    SCOPED_TRACE("[" + text + "]");
    // In a line that ends right after the text, and in one that has 40
    // more bytes, so that both the copy and the reads in place are taken.
    for (const std::string& tail : {std::string(), std::string(40, '>')}) {
      std::string line = text;
      line.append(tail);
      const Exact e(line);
      unsigned char name[Text::kMax];
      const int n = QuickName(e.Bytes.get(), e.Count, 0, static_cast<int>(text.size()), name);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(name), static_cast<std::size_t>(n)), FullName(text));
    }
  };
  for (const std::string& t : table) check(t);
  const std::vector<std::string> pieces = {"a", "Z", "m", " ", "  ", "\t", "1", "\xe4", "{", "<", "\x7f"};
  for (int seed = 0; seed < 5000; ++seed) {
    Random r(static_cast<std::uint64_t>(seed));
    check(Pieces(r, pieces, 30));
  }
}

TEST(QuickScan, LinkTexts) {
  struct Row {
    std::string Line;  // the text after the bracket
    bool Quick;
    QuickLink Link = {};
  };
  const std::vector<Row> rows = {
      {"Index> more", true, {5, 0, 5}},
      {"> more", true, {0, 0, 0}},
      {"Read it\\=Intro>", true, {7, 9, 14}},
      {"\\=Intro>", true, {0, 2, 7}},
      {"x\\=>", true, {1, 3, 3}},
      {"Index", false},         // no closing bracket
      {"a\\>b>", false},        // other escapes go to the full scan
      {"a\\=b\\=c>", false},    // so does a second \=
      {"a\\=b", false},
      {"a\\", false},
      {"a]>", true, {2, 0, 2}},  // ']' is text in \<...>
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Line);
    const Exact e(r.Line);
    QuickLink link;
    ASSERT_EQ(QuickLinkText(e.Bytes.get(), e.Count, 0, '>', link), r.Quick);
    if (r.Quick) {
      EXPECT_EQ(link.ShownEnd, r.Link.ShownEnd);
      EXPECT_EQ(link.TargetBegin, r.Link.TargetBegin);
      EXPECT_EQ(link.Close, r.Link.Close);
    }
  }
}

// The stops of a line are its backslashes, '>' and ']' from the offset on,
// for every length up to 255 and every offset, read only within the line,
// in the processor's form and in the portable one.
TEST(QuickScan, StopsAreTheLinesBackslashesAndClosingCharacters) {
  Random r(7);
  for (int count = 0; count <= 255; ++count) {
    std::string line;
    for (int k = 0; k < count; ++k) line += "ab\\>]x "[r.Below(8)];
    const Exact e(line);
    for (int from = 0; from <= count; from += count < 40 ? 1 : 7) {
      for (const auto mark : {MarkQuickStops, MarkQuickStopsPortable}) {
        QuickStops stops;
        mark(e.Bytes.get(), e.Count, from, stops);
        for (int k = 0; k < 256; ++k) {
          const auto bit = [k](const std::uint64_t* words) { return (words[k / 64] >> (k % 64)) & 1; };
          const bool in = k >= from && k < count;
          ASSERT_EQ(bit(stops.Backslash), in && line[k] == '\\') << count << " " << from << " " << k;
          ASSERT_EQ(bit(stops.Greater), in && line[k] == '>') << count << " " << from << " " << k;
          ASSERT_EQ(bit(stops.Bracket), in && line[k] == ']') << count << " " << from << " " << k;
        }
        const std::size_t backslash = line.find('\\', static_cast<std::size_t>(from));
        EXPECT_EQ(QuickFindBackslash(stops, from),
                  backslash == std::string::npos ? -1 : static_cast<int>(backslash));
      }
    }
  }
}

// Pass 1 of the full body scan on `line`: whether it reported anything.
bool FullBodyReports(const std::string& line) {
  Bench b;
  b.Load(line, 1, 0);
  ScanBodyLinks(b.Scan, 1, [](int, const Text&, int&) {});
  return b.Scan.ErrorSeen;
}

TEST(QuickScan, BodyCheckTakesOnlyLinesWithoutReports) {
  const std::vector<std::string> taken = {
      "", "plain text", R"(see \<Index> and \[Keys\=Keyboard])", R"(C:\\DOS \(14,1)x\{65*3,97-99}\q)",
      R"(\<a\>b> \[x\]y] \<DOS\\NOTES>)", R"(\<shown\=t\=u>)", R"(a\=b\'c\>d\]e\*)",
  };
  for (const std::string& line : taken) {
    SCOPED_TRACE(line);
    const Exact e(line);
    EXPECT_TRUE(QuickBodyCheck(e.Bytes.get(), e.Count));
    EXPECT_FALSE(FullBodyReports(line));
  }
  const std::vector<std::string> pieces = {"word ", "\\<", "\\[", ">", "]", "\\=", "\\\\", "\\>", "\\(1,2)",
                                           "\\(16)", "\\{65}", "\\{300}", "\\'", "\\q", "\\(", "\\{", "x", "\\"};
  int taken_count = 0;
  for (int seed = 0; seed < 20000; ++seed) {
    Random r(static_cast<std::uint64_t>(seed));
    std::string line = Pieces(r, pieces, 12);
    if (!line.empty() && line.back() == '\\') line.pop_back();  // a logical line never ends so
    const Exact e(line);
    const int from = QuickFindBackslash(e.Bytes.get(), e.Count, 0);
    if (QuickBodyCheck(e.Bytes.get(), e.Count, from < 0 ? e.Count : from)) {
      ++taken_count;
      ASSERT_FALSE(FullBodyReports(line)) << line;
    }
  }
  EXPECT_GT(taken_count, 2000);  // the check is not one that takes nothing
}

}  // namespace
}  // namespace helpc
