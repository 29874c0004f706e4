/*
 * Runs each scanner over tables of lines and compares what it returns, where it stops and what it
 * reports with the row's expectations. Each row is loaded into a fresh Bench, so no error or edit
 * carries over to the next. The tests named Table repeat a row for each value in kPoisons, and
 * those for code lists and attributes also for both passes; the expected results are the same
 * every time.
 */
#include "scan/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/scan_fixture_test.h"

namespace helpc {
namespace {

using namespace scantest;

// ---------------------------------------------------------------- numbers

struct NumberRow {
  std::string Line;
  int P;
  int Value;
  // Equals P when no digit stands there, otherwise one past the last digit of the run.
  int PAfter;
};

TEST(ScanNumber, Table) {
  // 65601 is 65536 + 65, so a 16-bit value would come out as 65; the row expects the cap of 32767
  // instead.
  const std::vector<NumberRow> rows = {
      {"", 1, -1, 1},
      {"12", 3, -1, 3},  // at L + 1
      {" 5", 1, -1, 1},
      {"+5", 1, -1, 1},
      {"a5", 1, -1, 1},
      {"0042x", 1, 42, 5},
      {"007", 1, 7, 4},
      {"0", 1, 0, 2},
      {"abc12", 4, 12, 6},
      {"32767", 1, 32767, 6},
      // Longer runs are consumed whole and saturate, so nothing wraps back
      // into range.
      {"32768", 1, 32767, 6},
      {"65601", 1, 32767, 6},
      {"65537", 1, 32767, 6},
      {Repeat('9', 20) + "x", 1, 32767, 21},
      {Repeat('1', 255), 1, 32767, 256},
  };
  for (const NumberRow& r : rows) {
    for (const char poison : kPoisons) {
      SCOPED_TRACE("line [" + r.Line + "] poison " + std::to_string(int(poison)));
      Bench b;
      b.Load(r.Line, 1, static_cast<unsigned char>(poison));
      int p = r.P;
      EXPECT_EQ(ScanNumber(b.Scan, p), r.Value);
      EXPECT_EQ(p, r.PAfter);
      // ScanNumber is silent even when it finds no digit: the caller decides whether an absent
      // number is an error and words the message.
      EXPECT_EQ(b.Out.Written, "");
      EXPECT_FALSE(b.Scan.ErrorSeen);
    }
  }
}

// ------------------------------------------------------------- code lists

struct CodeListRow {
  std::string Line;
  // A std::string can hold code 0 in the middle of a list; such a row gives the length explicitly.
  std::string Chars;  // the list's characters
  int PAfter;
  // The column is where the scan stood when it reported. For a number that is too large this is
  // just behind its digits: in \{256} they fill columns 3 to 5 and the error is at 6.
  Diags Diagnostics;
  // Stands last so that rows whose escape starts the line can leave it out; a row with text in
  // front sets it, such as 4 for ab\{66}cd.
  int P = 2;  // at the '{'
};

std::string Codes(int from, int to) {
  std::string s;
  // k is an int so that the loop can end when `to` is 255; a byte counter would wrap to 0 and
  // never pass it.
  for (int k = from; k <= to; ++k) s.push_back(static_cast<char>(k));
  return s;
}

TEST(ScanCodeList, Table) {
  // 80 is the highest repeat count accepted; three such runs plus 15 characters fill a list to its
  // 255.
  const std::string a80 = Repeat('A', 80);
  // An item may carry a repeat and then a range: 65*2-67 pushes AA, then 66 and 67, giving AABC.
  // The other order is not one item: in 97-99*2 the range ends the item, so the * begins a new one
  // with no code, is reported at column 8, and its count is read but pushes nothing.
  const std::vector<CodeListRow> rows = {
      // Well-formed lists.
      {R"(\{65})", "A", 6, {}},
      {R"(\{65,66,})", "AB", 10, {}},
      {R"(\{})", "", 4, {}},
      {R"(\{65*1})", "A", 8, {}},
      {R"(\{65*80})", a80, 9, {}},
      {R"(\{65-65})", "A", 9, {}},
      {R"(\{65-67})", "ABC", 9, {}},
      {R"(\{65*3,97-99})", "AAAabc", 14, {}},
      {R"(\{65*2-67})", "AABC", 11, {}},
      {R"(\{007,0,255})", std::string("\x07\0\xff", 3), 13, {}},
      {R"(\{65}})", "A", 6, {}},
      {R"(ab\{66}cd)", "B", 8, {}, 4},
      // At most 255 characters, the rest dropped silently.
      {R"(\{65*80,66*80,67*80,68*80})", a80 + Repeat('B', 80) + Repeat('C', 80) + Repeat('D', 15), 27, {}},
      {R"(\{0-255})", Codes(0, 254), 9, {}},
      // Codes.
      {R"(\{256})", "", 7, {{kCodeOver, 6}}},
      {R"(\{65601})", "", 9, {{kCodeOver, 8}}},  // saturated, never an 'A'
      {R"(\{65,,66})", "AB", 10, {{kBadCode, 6}}},
      {R"(\{97-99*2})", "abc", 11, {{kBadCode, 8}}},  // a repeat after a range
      // A stray character is reported once and stepped over.
      {R"(\{65x66})", "AB", 9, {{kBadCode, 5}}},
      {R"(\{ 65})", "A", 7, {{kBadCode, 3}}},
      {R"(\{x})", "", 5, {{kBadCode, 3}}},
      {R"(\{x)", "", 4, {{kBadCode, 3}, {kNoBrace, 4}}},
      // Repeat counts; the code's own character stays.
      {R"(\{65*0})", "A", 8, {{kBadRepeat, 7}}},
      {R"(\{65*81})", "A", 9, {{kBadRepeat, 8}}},
      {R"(\{65*99999})", "A", 12, {{kBadRepeat, 11}}},
      {R"(\{65*})", "A", 7, {{kBadRepeat, 6}}},
      {R"(\{66*0-67})", "BC", 11, {{kBadRepeat, 7}}},
      {R"(\{*3})", "", 6, {{kBadCode, 3}}},
      {R"(\{*0})", "", 6, {{kBadCode, 3}, {kBadRepeat, 5}}},
      // Ranges.
      {R"(\{66-65})", "B", 9, {{kBadRange, 8}}},
      {R"(\{65-})", "A", 7, {{kBadRange, 6}}},
      {R"(\{65-255})", Codes(65, 255), 10, {}},
      {R"(\{65-300})", "A", 10, {{kCodeOver, 9}}},
      {R"(\{-66})", "", 7, {{kBadCode, 3}}},
      {R"(\{-300})", "", 8, {{kBadCode, 3}}},
      {R"(\{-})", "", 5, {{kBadCode, 3}, {kBadRange, 4}}},
      {R"(\{256-300})", "", 11, {{kCodeOver, 6}}},
      // The line ends inside the list.
      {R"(\{)", "", 3, {{kNoBrace, 3}}},
      {R"(\{65)", "", 5, {{kNoBrace, 5}}},
      {R"(\{65*3)", "", 7, {{kNoBrace, 7}}},
      {R"(\{65-67)", "", 8, {{kNoBrace, 8}}},
      {R"(\{65,)", "", 6, {{kNoBrace, 6}}},
      {R"(\{65*)", "", 6, {{kBadRepeat, 6}, {kNoBrace, 6}}},
      {R"(\{65-)", "", 6, {{kBadRange, 6}, {kNoBrace, 6}}},
      {R"(\{65*0)", "", 7, {{kBadRepeat, 7}, {kNoBrace, 7}}},
      {"\\{" + Repeat('6', 253), "", 256, {{kCodeOver, 256}, {kNoBrace, 256}}},
      {"\\{" + Repeat('1', 252) + ",", "", 256, {{kCodeOver, 255}, {kNoBrace, 256}}},
  };
  for (const CodeListRow& r : rows) {
    for (const int pass : {1, 2}) {
      for (const char poison : kPoisons) {
        SCOPED_TRACE("line [" + r.Line + "] pass " + std::to_string(pass) + " poison " + std::to_string(int(poison)));
        Bench b;
        b.Load(r.Line, pass, static_cast<unsigned char>(poison));
        int p = r.P;
        const Text chars = ScanCodeList(b.Scan, p);
        EXPECT_EQ(chars.Str(), r.Chars);
        EXPECT_EQ(p, r.PAfter);
        EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
        EXPECT_EQ(b.Scan.ErrorSeen, !r.Diagnostics.empty());
        EXPECT_EQ(b.Line(), r.Line);  // the list stays in the line
      }
    }
  }
}

// The step that reads one item's code.
TEST(ScanCharCode, AppendsTheCodesCharacter) {
  struct Row {
    std::string Line;
    int Code;
    std::string Chars;
    int PAfter;
    Diags Diagnostics;
  };
  // A failed item must not push anything, and the comma in ",66" is left unread for ScanCodeList,
  // so the position stays at 1.
  const std::vector<Row> rows = {
      {"65,", 65, "xA", 3, {}},
      {"0}", 0, std::string("x\0", 2), 2, {}},
      {"256}", -1, "x", 4, {{kCodeOver, 4}}},
      {",66", -1, "x", 1, {{kBadCode, 1}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("line [" + r.Line + "]");
    Bench b;
    b.Load(r.Line, 1, '7');
    int p = 1;
    // Starts non-empty to show that the scanner appends to the caller's text and leaves it alone
    // on failure.
    Text chars("x");
    EXPECT_EQ(ScanCharCode(b.Scan, p, chars), r.Code);
    EXPECT_EQ(chars.Str(), r.Chars);
    EXPECT_EQ(p, r.PAfter);
    EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
  }
}

// ------------------------------------------------------------- attributes

struct AttributeRow {
  std::string Line;
  int Foreground;  // kAny: not checked
  int Background;
  int PAfter;
  Diags Diagnostics;
  int P = 2;  // at the '('
};

TEST(ScanAttribute, Table) {
  // The two numbers are judged apart: \(16,3) loses only the foreground and \(3,) only the
  // background. A missing ) voids both, so \(3,4,5) reads 3 and 4, meets the second comma at
  // column 6 and yields -1 for each.
  const std::vector<AttributeRow> rows = {
      {R"(\(14,1))", 14, 1, 8, {}},
      {R"(\())", -1, -1, 4, {}},
      {R"(\(,3))", -1, 3, 6, {}},
      {R"(\(7))", 7, -1, 5, {}},
      {R"(\(0,15))", 0, 15, 8, {}},
      {R"(\(15))", 15, -1, 6, {}},
      {R"(\(007,01))", 7, 1, 10, {}},
      {R"(x\(1,2)y)", 1, 2, 8, {}, 3},
      // Foreground.
      {R"(\(16,3))", -1, 3, 8, {{kFgOver, 5}}},
      {R"(\(16))", -1, -1, 6, {{kFgOver, 5}}},
      {R"(\(99999))", -1, -1, 9, {{kFgOver, 8}}},
      {R"(\(16)", -1, -1, 5, {{kFgOver, 5}, {kNoParen, 5}}},
      {R"(\(x))", -1, -1, 3, {{kBadFg, 3}, {kNoParen, 3}}},
      {R"(\( 3))", -1, -1, 3, {{kBadFg, 3}, {kNoParen, 3}}},
      // Background.
      {R"(\(3,))", 3, -1, 6, {{kBadBg, 5}}},
      {R"(\(,))", -1, -1, 5, {{kBadBg, 4}}},
      {R"(\(3,16))", 3, kAny, 8, {{kBgOver, 7}}},
      {R"(\(3,x))", -1, -1, 5, {{kBadBg, 5}, {kNoParen, 5}}},
      {R"(\(3,)", -1, -1, 5, {{kBadBg, 5}, {kNoParen, 5}}},
      {R"(\(,)", -1, -1, 4, {{kBadBg, 4}, {kNoParen, 4}}},
      // The closing parenthesis, reported once.
      {R"(\(3)", -1, -1, 4, {{kNoParen, 4}}},
      {R"(\(3x)", -1, -1, 4, {{kNoParen, 4}}},
      {R"(\(3,4,5))", -1, -1, 6, {{kNoParen, 6}}},
      {R"(\(1,2)", -1, -1, 6, {{kNoParen, 6}}},
      // Nothing after the parenthesis.
      {R"(\()", -1, -1, 3, {{kNoValue, 3}}},
      {"\\(" + Repeat('0', 253), -1, -1, 256, {{kNoParen, 256}}},
  };
  for (const AttributeRow& r : rows) {
    for (const int pass : {1, 2}) {
      for (const char poison : kPoisons) {
        SCOPED_TRACE("line [" + r.Line + "] pass " + std::to_string(pass) + " poison " + std::to_string(int(poison)));
        Bench b;
        b.Load(r.Line, pass, static_cast<unsigned char>(poison));
        int p = r.P;
        // 99 is neither -1 nor a palette number, so a value the scanner failed to write would show
        // up in the comparison.
        int foreground = 99, background = 99;
        ScanAttribute(b.Scan, p, foreground, background);
        if (r.Foreground != kAny) {
          EXPECT_EQ(foreground, r.Foreground);
        }
        if (r.Background != kAny) {
          EXPECT_EQ(background, r.Background);
        }
        EXPECT_EQ(p, r.PAfter);
        EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
        EXPECT_EQ(b.Scan.ErrorSeen, !r.Diagnostics.empty());
        EXPECT_EQ(b.Line(), r.Line);
      }
    }
  }
}

// ---------------------------------------------------- section identifiers

struct IdentifierRow {
  std::string Line;
  // Fixed for each row, not looped, because pass 2 changes both the line and the final position.
  int Pass;
  int Identifier;  // kAny: not checked
  int PAfter;
  Diags Diagnostics;
  // Optional because an empty string is a real result: in pass 2 a line holding just \'12' is left
  // with nothing.
  std::optional<std::string> Edited = std::nullopt;  // none: the line is unchanged
  int P = 3;  // just after the quote
};

TEST(ScanSectionIdentifier, Table) {
  // In pass 2 \'12x reads 12 up to column 5, reports the missing quote there, then erases columns
  // 1 to 4, so that x remains and the position is 1. 40000 is reported at column 8, behind its
  // digits, and a quote standing there is still consumed.
  const std::vector<IdentifierRow> rows = {
      {R"(\'12')", 1, 12, 6, {}},
      {R"(\'12')", 2, 12, 1, {}, ""},
      {R"(ab\'12'cd)", 1, 12, 8, {}, std::nullopt, 5},
      {R"(ab\'12'cd)", 2, 12, 3, {}, "abcd", 5},
      {R"(\'007')", 1, 7, 7, {}},
      {R"(\'0')", 1, 0, 5, {}},
      {R"(\'32767')", 1, 32767, 9, {}},
      {R"(\'32767')", 2, 32767, 1, {}, ""},
      // Malformed.
      {R"(\')", 1, kAny, 3, {{kNoId, 3}}},
      {R"(\'x')", 1, kAny, 3, {{kBadId, 3}}},
      {R"(\'')", 1, kAny, 3, {{kBadId, 3}}},
      {R"(\'12)", 1, kAny, 5, {{kNoQuote, 5}}},
      {R"(\'12x)", 1, kAny, 5, {{kNoQuote, 5}}},
      // Pass 2 cuts whatever the scan consumed.
      {R"(\'12x)", 2, kAny, 1, {{kNoQuote, 5}}, "x"},
      {R"(\')", 2, kAny, 1, {{kNoId, 3}}, ""},
      // Above 32767: no identifier; a closing quote is still consumed.
      {R"(\'40000')", 1, -1, 9, {{kBadId, 8}}},
      {R"(\'40000)", 1, -1, 8, {{kBadId, 8}, {kNoQuote, 8}}},
      {R"(\'40000x)", 1, -1, 8, {{kBadId, 8}, {kNoQuote, 8}}},
      {"\\'" + Repeat('5', 253), 1, kAny, 256, {{kBadId, 256}, {kNoQuote, 256}}},
  };
  for (const IdentifierRow& r : rows) {
    for (const char poison : kPoisons) {
      SCOPED_TRACE("line [" + r.Line + "] pass " + std::to_string(r.Pass) + " poison " + std::to_string(int(poison)));
      Bench b;
      b.Load(r.Line, r.Pass, static_cast<unsigned char>(poison));
      int p = r.P;
      int identifier = 99;
      ScanSectionIdentifier(b.Scan, p, identifier);
      if (r.Identifier != kAny) {
        EXPECT_EQ(identifier, r.Identifier);
      }
      EXPECT_EQ(p, r.PAfter);
      // The columns refer to the line before the cut, so they can lie beyond the end of what
      // remains.
      EXPECT_EQ(b.Diagnostics(), r.Diagnostics);
      EXPECT_EQ(b.Line(), r.Edited.value_or(r.Line));
    }
  }
}

// A diagnostic raised in pass 2 shows the line as it was when it was found,
// before the escape was cut out.
TEST(ScanSectionIdentifier, ReportShowsTheLineBeforeTheCut) {
  Bench b;
  b.Load(R"(ab\'12x)", 2, ' ');
  b.Scan.LineNumber = 41;
  int p = 5, identifier = 0;
  ScanSectionIdentifier(b.Scan, p, identifier);
  // The x is at column 7, so six blanks stand before the caret; after the erase it would be at
  // column 3.
  EXPECT_EQ(b.Out.Written,
            "LORECAST Error at line 41:  Missing quote\r\n"
            "ab\\'12x\r\n"
            "      ^ \r\n");
  EXPECT_EQ(b.Line(), "abx");
  EXPECT_TRUE(b.Scan.ErrorSeen);
}

}  // namespace
}  // namespace helpc
