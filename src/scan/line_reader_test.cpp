#include "scan/line_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ground/diagnostics.h"

namespace helpc {
namespace {

struct Read {
  std::vector<std::string> lines;  // the logical lines handed on
  std::string diagnostics;         // what was printed
  int line_number = 0;             // LineNumber after the last call
};

Read ReadAll(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  StringSink out;
  ScanState s;
  s.Out = &out;
  SourceReader source;
  AttachSource(source, f, "test");
  Read r;
  try {
    while (ReadSourceLine(source, s)) r.lines.push_back(s.CurrentLine.Str());
  } catch (const FatalError&) {
  }
  CloseSource(source);
  r.diagnostics = out.Written;
  r.line_number = static_cast<int>(s.LineNumber);
  return r;
}

std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
  std::string fatal;  // the fatal message, or empty
};

TEST(ReadSourceLine, Table) {
  const std::string z(1, '\x1a');
  const std::string nul(1, '\0');
  const std::vector<Case> cases = {
      {"empty source", "", {}, ""},
      {"last line without line end", "a\r\nb", {"a", "b"}, ""},
      {"last line closed by CR LF", "a\r\nb\r\n", {"a", "b"}, ""},
      {"lone CR ends a line", "a\rb\r", {"a", "b"}, ""},
      {"CR CR is an empty line", "a\r\r\nb", {"a", "", "b"}, ""},
      {"only one LF goes with the CR", "a\r\n\nb", {"a", "\nb"}, ""},
      {"lone LF stays in the line", "a\nb\nc", {"a\nb\nc"}, ""},
      {"^Z ends the text mid-line", "ab" + z + "cd\r\nef", {"ab"}, ""},
      {"^Z at a line start", "ab\r\n" + z + "x", {"ab"}, ""},
      {"NUL and tab pass through", "a" + nul + "\tb", {"a" + nul + "\tb"}, ""},
      {"join", "ab\\\r\ncd", {"abcd"}, ""},
      {"backslash alone then x", "\\\r\nx", {"x"}, ""},
      {"two backslashes keep one", "a\\\\\r\nb", {"a\\b"}, ""},
      {"two backslashes then an empty line go on", "a\\\\\r\n\r\nb", {"ab"}, ""},
      {"join of three counts once", "a\\\r\nb\\\r\nc\r\nd", {"abc", "d"}, ""},
      {"last line ends in a backslash", "a\r\nb\\", {"a"}, "Missing continuation line"},
      {"only line is a backslash", "\\", {}, "Missing continuation line"},
      {"backslash before ^Z", "a\\" + z + "b", {}, "Missing continuation line"},
      {"joined to exactly 255", Repeat('a', 200) + "\\\r\n" + Repeat('b', 55), {Repeat('a', 200) + Repeat('b', 55)}, ""},
      {"joined to 256", Repeat('a', 200) + "\\\r\n" + Repeat('b', 56), {}, "Line longer than 255"},
      {"physical line of 300 cut to 255", Repeat('a', 300) + "\r\nx", {Repeat('a', 255), "x"}, ""},
      {"255th character a backslash continues", Repeat('a', 254) + "\\" + Repeat('b', 45) + "\r\nxy", {}, "Line longer than 255"},
      {"255th backslash joins an empty line", Repeat('a', 254) + "\\" + Repeat('b', 45) + "\r\n\r\nx", {Repeat('a', 254), "x"}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Read r = ReadAll(k.bytes);
    EXPECT_EQ(r.lines, k.lines);
    EXPECT_EQ(r.diagnostics, k.fatal.empty() ? "" : "LORECAST Fatal error - " + k.fatal + "\r\n");
    if (k.fatal.empty()) {
      EXPECT_EQ(r.line_number, static_cast<int>(k.lines.size()));
    }
  }
}

TEST(ReadSourceLine, LinesAcrossBlockBoundaries) {
  // CR LF pairs split by the reader's block boundary, and many lines.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 3 * SourceReader::kBlockSize; ++i) {
    std::string line = Repeat(static_cast<char>('a' + i % 26), i % 251);
    expected.push_back(line);
    bytes += line + "\r\n";
  }
  const Read r = ReadAll(bytes);
  EXPECT_EQ(r.lines, expected);
}

TEST(ReadSourceLine, LineNumberDoesNotWrap) {
  std::string bytes;
  for (int i = 0; i < 32768; ++i) bytes += "\r\n";
  EXPECT_EQ(ReadAll(bytes).line_number, 32768);
}

// The count is 64-bit: reading on past 2^31 and 2^32 lines counts on, and a
// located error names the line by its whole number. (The count starts near
// the bound, as a source of some billions of lines would bring it there.)
TEST(ReadSourceLine, LineNumberPastThirtyTwoBits) {
  struct Row {
    std::int64_t before;
    const char* named;  // the number of the second line read
  };
  for (const Row& row : {Row{2147483646, "2147483648"}, Row{4294967294, "4294967296"}}) {
    SCOPED_TRACE(row.named);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("a\r\n\\(16,0)\r\n", f);
    std::rewind(f);
    StringSink out;
    ScanState s;
    s.Out = &out;
    s.LineNumber = row.before;
    SourceReader source;
    AttachSource(source, f, "test");
    ASSERT_TRUE(ReadSourceLine(source, s));
    ASSERT_TRUE(ReadSourceLine(source, s));
    ReportError(s, "Foreground palette number > 15", 3);
    EXPECT_EQ(out.Written, std::string("LORECAST Error at line ") + row.named +
                               ":  Foreground palette number > 15\r\n\\(16,0)\r\n  ^ \r\n");
    EXPECT_FALSE(ReadSourceLine(source, s));
    EXPECT_EQ(s.LineNumber, row.before + 2);
    CloseSource(source);
  }
}

}  // namespace
}  // namespace helpc
