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
  std::vector<std::string> Lines;  // the logical lines handed on
  std::string Diagnostics;         // what was printed
  int LineNumber = 0;              // LineNumber after the last call
};

// A temporary file holding `bytes`, read from its start; nullptr when none
// can be made.
std::FILE* FileOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Reads every logical line, with ReadSourceLine or, in_place, with
// ReadSourceLineInPlace; each view in place is checked: its first backslash,
// and CurrentLine left alone.
Read ReadAll(const std::string& bytes, bool in_place = false) {
  std::FILE* f = FileOf(bytes);
  EXPECT_NE(f, nullptr);
  DiagnosticList out(DiagnosticList::kText);
  ScanState s;
  s.Out = &out;
  SourceReader source;
  AttachSource(source, f, "test");
  Read r;
  try {
    if (!in_place) {
      while (ReadSourceLine(source, s)) r.Lines.push_back(s.CurrentLine.Str());
    } else {
      LineView view;
      s.CurrentLine = Text("untouched");
      while (ReadSourceLineInPlace(source, s, view)) {
        const std::string line(reinterpret_cast<const char*>(view.Chars), static_cast<std::size_t>(view.Count));
        r.Lines.push_back(line);
        EXPECT_EQ(view.InCurrentLine, view.Chars == s.CurrentLine.Chars);
        if (view.InCurrentLine) {
          EXPECT_EQ(s.CurrentLine.Str(), line);
          EXPECT_EQ(view.BackslashFrom, 0);
          s.CurrentLine = Text("untouched");
        } else {
          EXPECT_EQ(s.CurrentLine.Str(), "untouched");
          const std::size_t backslash = line.find('\\');
          EXPECT_EQ(view.BackslashFrom, backslash == std::string::npos ? view.Count : static_cast<int>(backslash));
          PutInCurrentLine(s, view);
          EXPECT_EQ(s.CurrentLine.Str(), line);
          EXPECT_TRUE(view.InCurrentLine);
          s.CurrentLine = Text("untouched");
        }
      }
    }
  } catch (const FatalError&) {
  }
  CloseSource(source);
  r.Diagnostics = out.Written;
  r.LineNumber = static_cast<int>(s.LineNumber);
  return r;
}

std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

struct Case {
  const char* What;
  std::string Bytes;
  std::vector<std::string> Lines;
  std::string Fatal;  // the fatal message, or empty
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
  for (const bool in_place : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.What) + (in_place ? ", in place" : ""));
      const Read r = ReadAll(k.Bytes, in_place);
      EXPECT_EQ(r.Lines, k.Lines);
      EXPECT_EQ(r.Diagnostics, k.Fatal.empty() ? "" : "LORECAST Fatal error - " + k.Fatal + "\r\n");
      if (k.Fatal.empty()) {
        EXPECT_EQ(r.LineNumber, static_cast<int>(k.Lines.size()));
      }
    }
  }
}

TEST(ReadSourceLine, LinesAcrossBlockBoundaries) {
  // CR LF pairs split by the reader's block boundary, and many lines, some
  // with backslashes, some longer than 255 characters, some continued.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; bytes.size() < 3 * SourceReader::kBlockSize; ++i) {
    std::string line = Repeat(static_cast<char>('a' + i % 26), i % 251);
    if (i % 3 == 0) line.insert(line.size() / 2, "\\<x>");
    if (i % 17 == 0) {
      line.resize(line.size() % 200);
      bytes += line + "\\\r\n";
      line += "joined";
      bytes += "joined\r\n";
    } else if (i % 29 == 0) {
      bytes += line + Repeat('z', 300) + "\r\n";
      line = (line + Repeat('z', 300)).substr(0, 255);
    } else {
      bytes += line + (i % 5 == 0 ? "\r" : "\r\n");
    }
    expected.push_back(line);
  }
  // The first block ends after a CR LF, between its CR and LF, and just
  // before it.
  const std::size_t cr = bytes.rfind("\r\n", SourceReader::kBlockSize - 2);
  for (const std::size_t shift : {std::size_t{0}, SourceReader::kBlockSize - 2 - cr, SourceReader::kBlockSize - 1 - cr,
                                  SourceReader::kBlockSize - cr}) {
    const std::string shifted = Repeat('s', static_cast<int>(shift)) + bytes;
    std::vector<std::string> lines = expected;
    lines[0] = Repeat('s', static_cast<int>(shift)) + lines[0];
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE("shift " + std::to_string(shift) + (in_place ? ", in place" : ""));
      const Read r = ReadAll(shifted, in_place);
      EXPECT_EQ(r.Diagnostics, "");
      EXPECT_EQ(r.Lines, lines);
    }
  }
}

// Going over the lines without a backslash before each line read in place,
// by counting them (SkipPlainLines) or by taking each (TakePlainLines,
// which here refuses every fifth line it is offered): every line read or
// taken is the one its number says, every line gone over holds no
// backslash, and the count comes out right.
enum class Over { kSkip, kTake };

void CheckSkips(const std::string& bytes, const std::vector<std::string>& lines, std::size_t* skipped_out = nullptr,
                Over over = Over::kSkip, bool avx2 = true) {
  std::FILE* f = FileOf(bytes);
  ASSERT_NE(f, nullptr);
  DiagnosticList out(DiagnosticList::kText);
  ScanState s;
  s.Out = &out;
  SourceReader source;
  AttachSource(source, f, "test");
  source.UseAvx2 = source.UseAvx2 && avx2;
  std::vector<bool> seen(lines.size());
  std::size_t skipped = 0;
  std::vector<std::size_t> taken;
  std::size_t taken_before = 0;
  int offered = 0;
  LineView view;
  for (;;) {
    const std::int64_t before = s.LineNumber;
    std::size_t n = 0;
    if (over == Over::kSkip) {
      n = SkipPlainLines(source, s);
    } else {
      n = TakePlainLines(source, s, [&](const unsigned char* chars, int count) {
        if (++offered % 5 == 0) return false;
        const std::size_t k = static_cast<std::size_t>(before) + taken.size() - taken_before;
        EXPECT_LT(k, lines.size());
        if (k < lines.size()) {
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(count)), lines[k]);
        }
        taken.push_back(k);
        return true;
      });
      ASSERT_EQ(taken.size() - taken_before, n);
      taken_before = taken.size();
    }
    ASSERT_EQ(s.LineNumber - before, static_cast<std::int64_t>(n));
    skipped += n;
    if (!ReadSourceLineInPlace(source, s, view)) break;
    ASSERT_LE(s.LineNumber, static_cast<std::int64_t>(lines.size()));
    const std::size_t k = static_cast<std::size_t>(s.LineNumber - 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Chars), static_cast<std::size_t>(view.Count)), lines[k]);
    seen[k] = true;
  }
  CloseSource(source);
  EXPECT_EQ(out.Written, "");
  EXPECT_EQ(s.LineNumber, static_cast<std::int64_t>(lines.size()));
  std::size_t gone_over = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (seen[k]) continue;
    ++gone_over;
    EXPECT_EQ(lines[k].find('\\'), std::string::npos) << k;
  }
  EXPECT_EQ(gone_over, skipped);
  if (skipped_out != nullptr) *skipped_out = skipped;
}

TEST(SkipPlainLines, CountsTheLinesItGoesOver) {
  const std::string z(1, '\x1a');
  CheckSkips("", {});
  CheckSkips("a\r\nb\r\nc", {"a", "b", "c"});
  CheckSkips("a\r\nb\\\r\nc\r\nd\r\n", {"a", "bc", "d"});
  CheckSkips("a\rb\r\n\nc\r\r\n\\<x>\r\ny\r\n", {"a", "b", "\nc", "", "\\<x>", "y"});
  CheckSkips("a\r\nb\r\n" + z + "c\r\n", {"a", "b"});
  CheckSkips(Repeat('q', 300) + "\r\nw\r\n", {Repeat('q', 255), "w"});
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 3 * SourceReader::kBlockSize; ++i) {
    std::string line = Repeat(static_cast<char>('a' + i % 26), (i * 37) % 140);
    if (i % 11 == 0) line += "\\(1)";
    lines.push_back(line);
    bytes += line + (i % 7 == 0 ? "\r" : "\r\n");
  }
  std::size_t skipped = 0;
  CheckSkips(bytes, lines, &skipped);
  EXPECT_GT(skipped, lines.size() / 2);
  CheckSkips("x" + bytes, [&] {
    std::vector<std::string> shifted = lines;
    shifted[0] = "x" + shifted[0];
    return shifted;
  }());
}

TEST(TakePlainLines, HandsOverTheLinesItGoesOver) {
  const std::string z(1, '\x1a');
  for (const char* bytes : {"", "a\r\nb\r\nc", "a\rb\r\n\nc\r\r\n\\<x>\r\ny\r\n", "\r\n\r\n\r\n\r\n\r\n\r\n\r\nq\r\n"}) {
    std::vector<std::string> lines;
    std::string line;
    const std::string text = bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') {
        line += text[i];
        continue;
      }
      lines.push_back(line);
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) lines.push_back(line);
    CheckSkips(text, lines, nullptr, Over::kTake);
  }
  CheckSkips("a\r\nb\r\n" + z + "c\r\n", {"a", "b"}, nullptr, Over::kTake);
  CheckSkips(Repeat('q', 300) + "\r\nw\r\n\r\n", {Repeat('q', 255), "w", ""}, nullptr, Over::kTake);
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 3 * SourceReader::kBlockSize; ++i) {
    std::string line = Repeat(static_cast<char>('a' + i % 26), (i * 37) % 300);
    if (i % 11 == 0 && line.size() < 200) line += "\\(1)";
    lines.push_back(line.substr(0, 255));
    bytes += line + (i % 7 == 0 ? "\r" : "\r\n");
  }
  std::size_t taken = 0;
  CheckSkips(bytes, lines, &taken, Over::kTake);
  EXPECT_GT(taken, lines.size() / 2);
  // The same without the processor's vector instructions, as the blocks
  // are marked on any other processor.
  std::size_t skipped = 0;
  CheckSkips(bytes, lines, &skipped, Over::kSkip, false);
  EXPECT_GT(skipped, lines.size() / 2);
  CheckSkips("a\r\nb\\(1)\r\nc\r\n\x1a" + bytes, {"a", "b\\(1)", "c"}, nullptr, Over::kTake, false);
}

// The second read must give the first read's bytes: one byte changed
// anywhere in a block (in either half of an 8-byte word, at either end of a
// block, before or after a ^Z's block), or two 64-byte pieces swapped,
// stops the run; the same bytes read again do not.
TEST(ReattachSource, TheSecondReadMustGiveTheSameBytes) {
  std::string text;
  for (int i = 0; text.size() < 2 * SourceReader::kBlockSize + 3000; ++i) {
    text += "line " + std::to_string(i * 7919 % 100003) + " of the text\r\n";
  }
  bool avx2 = true;
  const auto read_twice = [&avx2](const std::string& first, const std::string& second) {
    DiagnosticList out(DiagnosticList::kText);
    ScanState s;
    s.Out = &out;
    SourceReader source;
    AttachSource(source, FileOf(first), "test");
    source.UseAvx2 = source.UseAvx2 && avx2;
    while (ReadSourceLine(source, s)) {
    }
    ReattachSource(source, FileOf(second));
    bool changed = false;
    try {
      while (ReadSourceLine(source, s)) {
      }
      EndReread(source);
    } catch (const UncheckedFailure& failure) {
      EXPECT_EQ(failure.What, "test changed between the two passes");
      changed = true;
    }
    CloseSource(source);
    return changed;
  };
  // Both ways of hashing: with the processor's vector instructions, and as
  // on any other processor.
  for (const bool vector : {true, false}) {
    avx2 = vector;
    EXPECT_FALSE(read_twice(text, text));
    const std::string stopped = text.substr(0, 70000) + "\x1a" + text.substr(70001);
    EXPECT_FALSE(read_twice(stopped, stopped));
    EXPECT_FALSE(read_twice(stopped, text.substr(0, 70000) + "\x1a" + "other bytes after the end"));
    const std::size_t block = SourceReader::kBlockSize;
    for (std::size_t at : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{7}, std::size_t{63},
                           std::size_t{64}, block - 1, block, block + 4444, 2 * block + 2999}) {
      std::string other = text;
      other[at] = other[at] == 'x' ? 'y' : 'x';
      EXPECT_TRUE(read_twice(text, other)) << at;
      if (at < 70000) {
        EXPECT_TRUE(read_twice(stopped, other.substr(0, 70000) + "\x1a")) << at;
      }
    }
    std::string swapped = text;
    swapped.replace(128, 64, text, 640, 64);
    swapped.replace(640, 64, text, 128, 64);
    ASSERT_NE(swapped, text);
    EXPECT_TRUE(read_twice(text, swapped));
    EXPECT_TRUE(read_twice(text, text + "more"));
    EXPECT_TRUE(read_twice(text, text.substr(0, text.size() - 1)));
  }
}

TEST(ReadSourceLine, LineNumberDoesNotWrap) {
  std::string bytes;
  for (int i = 0; i < 32768; ++i) bytes += "\r\n";
  EXPECT_EQ(ReadAll(bytes).LineNumber, 32768);
}

// The count is 64-bit: reading on past 2^31 and 2^32 lines counts on, and a
// located error names the line by its whole number. (The count starts near
// the bound, as a source of some billions of lines would bring it there.)
TEST(ReadSourceLine, LineNumberPastThirtyTwoBits) {
  struct Row {
    std::int64_t Before;
    const char* Named;  // the number of the second line read
  };
  for (const Row& row : {Row{2147483646, "2147483648"}, Row{4294967294, "4294967296"}}) {
    SCOPED_TRACE(row.Named);
    std::FILE* f = FileOf("a\r\n\\(16,0)\r\n");
    ASSERT_NE(f, nullptr);
    DiagnosticList out(DiagnosticList::kText);
    ScanState s;
    s.Out = &out;
    s.LineNumber = row.Before;
    SourceReader source;
    AttachSource(source, f, "test");
    ASSERT_TRUE(ReadSourceLine(source, s));
    ASSERT_TRUE(ReadSourceLine(source, s));
    ReportError(s, DiagnosticId::kForegroundTooLarge, 3);
    EXPECT_EQ(out.Written, std::string("LORECAST Error at line ") + row.Named +
                               ":  Foreground palette number > 15\r\n\\(16,0)\r\n  ^ \r\n");
    EXPECT_FALSE(ReadSourceLine(source, s));
    EXPECT_EQ(s.LineNumber, row.Before + 2);
    CloseSource(source);
  }
}

// The logical line that a layout gives: the kept bytes of each physical
// line, the backslash that continues it dropped.
std::string FromLayout(const std::string& bytes, const std::vector<PhysicalLine>& layout) {
  std::string line;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    line.append(bytes, static_cast<std::size_t>(layout[i].Start), layout[i].Kept);
    if (i + 1 < layout.size()) line.pop_back();
  }
  return line;
}

// Bytes in memory read as a file is, and the layout of every logical line
// (its physical lines' places) gives the line back from the bytes, in
// blocks and across them.
TEST(ReadSourceLine, FromMemoryWithLayout) {
  const std::string z(1, '\x1a');
  const std::string block_edge = Repeat('a', static_cast<int>(SourceReader::kBlockSize) - 3) + "\\\r\nbc\r\nd";
  const std::vector<std::string> sources = {
      "",
      "a\r\nb",
      "a\rb\r\n\nc\r\r\n",
      "lone\nLF\r\nx",
      "ab\\\r\ncd\\\rend\r\nnext",
      "\\\r\nx",
      Repeat('a', 300) + "\r\n" + Repeat('b', 200) + "\\\r\n" + Repeat('c', 55),
      "a\r\nb\\",
      Repeat('a', 200) + "\\\r\n" + Repeat('b', 56),
      "ab\r\n" + z + "x",
      block_edge,
      Repeat('x', 70000) + "\r\nend",
  };
  for (const std::string& bytes : sources) {
    SCOPED_TRACE(bytes.substr(0, 40));
    const Read from_file = ReadAll(bytes);
    DiagnosticList out(DiagnosticList::kText);
    ScanState s;
    s.Out = &out;
    SourceReader source;
    std::vector<PhysicalLine> layout;
    source.Layout = &layout;
    AttachSource(source, std::string_view(bytes), "memory");
    std::vector<std::string> lines;
    try {
      while (ReadSourceLine(source, s)) {
        lines.push_back(s.CurrentLine.Str());
        EXPECT_EQ(FromLayout(bytes, layout), lines.back());
        std::uint64_t span = 0;
        for (const PhysicalLine& p : layout) span += p.Span;
        EXPECT_GE(span, lines.back().size());
      }
    } catch (const FatalError&) {
      // The physical line at fault is the last one noted.
      ASSERT_FALSE(layout.empty());
      EXPECT_LE(layout.back().Start + layout.back().Span, bytes.size());
    }
    EXPECT_EQ(lines, from_file.Lines);
    EXPECT_EQ(out.Written, from_file.Diagnostics);
    // The second read over the same bytes compares equal.
    ReattachSource(source, std::string_view(bytes));
    source.Layout = nullptr;
    ScanState again;
    again.Out = &out;
    std::size_t count = 0;
    try {
      while (ReadSourceLine(source, again)) ++count;
      EndReread(source);
    } catch (const FatalError&) {
    }
    EXPECT_EQ(count, lines.size());
  }
}

}  // namespace
}  // namespace helpc

namespace helpc {
namespace {

// The second read compares a whole stretch before it hands on any line of
// it: a change in the first or last byte of a stretch stops the run before
// the first line of that stretch, and the lines handed on before lie in
// the stretches before. The first read keeps one print per stretch.
TEST(ReattachSource, AStretchIsComparedBeforeAnyLineOfIt) {
  std::vector<std::size_t> starts = {0};  // where each stretch starts
  for (std::size_t n = 0; n < 6; ++n) starts.push_back(starts.back() + SourceReader::kBlockSize * SourceReader::kStretchBlocks);
  std::string text;
  for (int i = 0; text.size() < starts[6] + 5000; ++i) text += "line " + std::to_string(i) + " of the text\r\n";
  struct Row {
    std::size_t Changed;  // the byte changed in the second read
    std::size_t Before;   // the second read hands on the lines that end before this byte
  };
  std::vector<Row> rows;
  for (std::size_t n = 0; n < 7; ++n) {
    rows.push_back({starts[n], starts[n]});
    rows.push_back({n < 6 ? starts[n + 1] - 1 : text.size() - 1, starts[n]});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Changed);
    std::string other = text;
    other[row.Changed] = other[row.Changed] == 'x' ? 'y' : 'x';
    DiagnosticList out(DiagnosticList::kText);
    ScanState s;
    s.Out = &out;
    SourceReader source;
    AttachSource(source, FileOf(text), "test");
    while (ReadSourceLine(source, s)) {
    }
    ReattachSource(source, FileOf(other));
    EXPECT_EQ(source.FirstRead.size(), 7u);
    std::size_t handed = 0;  // the bytes of the lines handed on
    bool changed = false;
    try {
      while (ReadSourceLine(source, s)) handed += s.CurrentLine.View().size() + 2;
    } catch (const UncheckedFailure&) {
      changed = true;
    }
    CloseSource(source);
    EXPECT_TRUE(changed);
    EXPECT_LE(handed, row.Before);
    EXPECT_GE(handed + 40, row.Before);
  }
}

}  // namespace
}  // namespace helpc
