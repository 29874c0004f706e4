// hlptool decompile: the hard cases of writing stored lines back, each
// compiled, decompiled and compiled again to the same bytes; and the files
// that no source gives, each reported with its reason.
#include "decompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/records.h"
#include "ground/sinks.h"
#include "hlptool.h"
#include "temp_dir.h"

namespace helpc::tool {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Binary mode keeps CR LF pairs, NULs and ^Z as they are in the file, and the byte comparisons of
// the tests rest on that. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a caller can
// read the file or hand it to the compiler right after.
void WriteAll(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// The help file of a source that compiles cleanly.
std::string Compile(const std::string& source) {
  TempDir dir;
  WriteAll(dir / "s.txt", source);
  StringSink diagnostics, errors;
  EXPECT_EQ(RunHelpc({dir / "s.txt", dir / "s.hlp"}, diagnostics, errors), kExitClean) << diagnostics.Written;
  return ReadAll(dir / "s.hlp");
}

struct Decompiled {
  int Status;
  std::string Source, Reasons;
};

// Works in memory, without a file. The name t.hlp passed here appears in the comment line that
// opens the source and in the reports; the tests look for it in the former.
Decompiled Decompile(const std::string& help) {
  StringSink source, reasons;
  const int status =
      DecompileHelpFile({reinterpret_cast<const unsigned char*>(help.data()), help.size()}, "t.hlp", source, reasons);
  return {status, source.Written, reasons.Written};
}

// Headings S0 to S(count - 1) without body lines. They serve to push the sections behind them to
// numbers of two or three digits, because a longer number inserted into a link moves the cut at
// 255 characters. With Sections(13) in front, a link to S12 gets the three characters "12 ".
std::string Sections(int count) {
  std::string s;
  for (int n = 0; n < count; ++n) s += "\\section S" + std::to_string(n) + "\r\n";
  return s;
}

// An entry of Lines is searched for with a CR LF on both sides, so it stands for whole lines. It
// may hold several lines with their own CR LF between them, and an empty entry asks for an empty
// line.
struct RoundTripCase {
  const char* Name;
  std::string Source;
  std::vector<std::string> Lines;  // lines the decompiled source must hold
};

TEST(HlptoolDecompile, HardCasesCompileBackToTheSameBytes) {
  // Intro is section 0 here, so a link to it grows by the two characters "0 " when it is compiled.
  const std::string head = "\\area 1\r\n\\section Intro\r\n";
  // The lengths put the cut at a chosen character. 247 x and the eight characters of \<Intro> make
  // 255; with "0 " inserted they are 257, and the cut at 255 drops "o>". What is stored ends in
  // \<0 Intr, so the missing letter comes from the section's name, as a capital: \<IntrO>. 245 x
  // and the ten characters of \<ab\(14)> lose ")>" in the same way.
  const std::string x245(245, 'x'), x247(247, 'x');
  // Two more cuts traced. Z is section 125, behind S0 to S11, Q (12) and S13 to S124. 251 p and
  // \<125 z> are cut to 251 p and \<12, which a link to Q gives as well, so \<Q> is expected. In
  // the backslash case \<12 S12> takes 9 characters and the p 245, so the backslash is character
  // 255 and "ab" is lost. A source line ending in a backslash would join the next one, so an x is
  // written behind it, and the cut takes that away again.
  const RoundTripCase cases[] = {
      {"the link text names the target, in its own spelling",
       head + "\\<  intro > and \\[INTRO]\r\n",
       {"\\<  intro > and \\[INTRO]"}},
      {"the link text names another section or none",
       head + "\\<see here\\=Intro>, \\[\\=intro], \\<Intro\\=Next>\r\n\\section Next\r\n",
       {"\\<see here\\=Intro>, \\[\\=Intro], \\<Intro\\=Next>"}},
      {"DUMMY, and a section named DUMMY that no link reaches",
       head + "\\<dummy> \\[x\\=Dummy] \\<\\{68}ummy>\r\n\\section dummy\r\n",
       {"\\<dummy> \\[x\\=DUMMY] \\<\\{68}ummy>", "\\section dummy"}},
      {"identifiers: at the end, in the middle, the largest, behind a NUL",
       "\\area 1\r\n\\section Intro\\'7'\r\n\\section In\\'8'tro two\r\n\\section Big\\'0032767'\r\n"
       "\\section A\\'5'" +
           std::string(1, '\0') + "\\'x\r\n",
       {"\\section Intro\\'7'", "\\section Intro two\\'8'", "\\section Big\\'32767'",
        "\\section \\'5'A" + std::string(1, '\0') + "\\'x"}},
      {"empty areas before, between and after",
       "\\area 1\r\n\\area 2\r\n\\section A\r\n\\area 3\r\n\\area 4\r\n\\section B\r\nx\r\n\\area 5\r\n",
       {"\\area 1\r\n\\area 2\r\n\\section A\r\n\\area 3\r\n\\area 4\r\n\\section B\r\nx\r\n\\area 5"}},
      {"names a \\= gives as the heading writes them, or in fewer characters, with code lists where only they can",
       "\\area 1\r\n\\section A\\{13}B\\{9}\\{26}\r\n\\section \\{32}lead\r\n\\section trail\\{32,32}\r\n"
       "\\section AAAAAAAAAABCDEFGH\r\n\\section a\\>b\\\\c\r\n"
       "\\<x\\=a\\{13}b\\{9,26}> \\<x\\=\\{32}lead> \\<x\\=trail\\{32,32}> \\<x\\=\\{65*10-72}> \\<x\\=a\\>b\\\\c>\r\n",
       {"\\<x\\=A\\{13}B\\{9,26}> \\<x\\=\\{32}lead> \\<x\\=TRAIL \\{32}> \\<x\\=A\\{65*9-72}> \\<x\\=a\\>b\\\\c>"}},
      {"control bytes in body lines, and a line that begins with LF",
       head + std::string("a\0b\tc\x1b\x7f\xff\nd", 11) + "\r\n\nstarts with LF\r\n\r\n",
       {std::string("a\0b\tc\x1b\x7f\xff\nd", 11), "\nstarts with LF", ""}},
      {"a line of 255 characters, and one whose inserted number cuts its end",
       head + std::string(255, 'a') + "\r\n\\<intro> " + std::string(246, 'b') + "\r\n",
       {std::string(255, 'a'), "\\<intro> " + std::string(244, 'b')}},
      {"the number cuts the link's own closing bracket: the name is completed",
       head + x247 + "\\<Intro>\r\n",
       {x247 + "\\<IntrO>"}},
      {"... inside an attribute of the link text",
       "\\area 1\r\n\\section AB\r\n" + x245 + "\\<ab\\(14)>\r\n",
       {x245 + "\\<ab\\(14)>"}},
      {"... right after the number, whose text is then lost",
       "\\area 1\r\n\\section I\r\n" + std::string(251, 'x') + "\\<i>\r\n",
       {std::string(251, 'x') + "\\<I>"}},
      {"the cut shortens the number: a section whose number begins with the digits left",
       "\\area 1\r\n" + Sections(12) + "\\section Q\r\n" + Sections(125).substr(Sections(13).size()) +
           "\\section Z\r\n" + std::string(251, 'p') + "\\<z>\r\n",
       {std::string(251, 'p') + "\\<Q>"}},
      {"... after a backslash, which then escapes the rest of the name",
       "\\area 1\r\n\\section >Y]\r\n" + x247 + "\\<\\>Y\\]>\r\n",
       {x247 + "\\<\\>Y\\]>"}},
      {"... in a link found inside a link that lost the same bracket",
       "\\area 1\r\n" + Sections(11) + "\\section >\r\n" + std::string(238, 'y') + "\\<p\\\\<\\>\\=dummy>\r\n",
       {std::string(238, 'y') + "\\<p\\\\<\\>\\=DUMMY>"}},
      {"a heading that ends in a backslash takes its identifier behind it",
       "\\area 1\r\n\\section A\\\\\\'5'\r\n",
       {"\\section A\\\\\\'5'"}},
      {"a body line that the cut leaves ending in a backslash",
       "\\area 1\r\n" + Sections(13) + "\\<S12>" + std::string(245, 'p') + "\\ab\r\n",
       {"\\<S12>" + std::string(245, 'p') + "\\x"}},
      {"... with a \\= behind the cut, written longer in the source than needed",
       "\\area 1\r\n" + Sections(13) + "\\<S12>\\<q\\=  s1>" + std::string(235, 'p') + "\\ab\r\n",
       {"\\<S12>\\<q\\=  S1>" + std::string(235, 'p') + "\\x"}},
      {"... with a \\= behind the cut that its link did not need",
       "\\area 1\r\n" + Sections(13) + "\\<S12>\\<s1\\=  S1>" + std::string(234, 'p') + "\\a\r\n",
       {"\\<S12>\\<s1\\=  S1>" + std::string(234, 'p') + "\\x"}},
      {"a link that the body scan finds again inside a link's text, and one that swallows a bracket",
       "\\area 1\r\n\\section Q\r\n\\section B]C\r\n\\<p\\\\<q\\=dummy> \\[a\\\\<b\\=dummy]c>\r\n",
       {"\\<p\\\\<q\\=DUMMY> \\[a\\\\<b\\=DUMMY]c>"}},
      {"... whose own closing bracket the cut takes, inside a link that keeps its",
       "\\area 1\r\n" + Sections(12) + "\\section B]C\r\n" + std::string(237, 'y') + "\\[a\\\\<b\\=dummy]c>\r\n",
       {std::string(237, 'y') + "\\[a\\\\<b\\=DUMMY]c>"}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string help = Compile(c.Source);
    const Decompiled d = Decompile(help);
    EXPECT_EQ(d.Status, kToolSound) << d.Reasons;
    EXPECT_EQ(d.Reasons, "");
    EXPECT_TRUE(d.Source.starts_with("\\* Decompiled by hlptool from \"t.hlp\"\r\n")) << d.Source;
    for (const std::string& line : c.Lines) {
      // The comment that opens the source ends in CR LF, so even the line right after it can be
      // found with a CR LF in front.
      EXPECT_NE(d.Source.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\nin\n" << d.Source;
    }
    // EXPECT_TRUE on the comparison keeps the two binary files out of a failure message, which
    // shows the source instead. The opening comment names t.hlp and must leave no trace in the
    // help file, or this would fail for every case.
    EXPECT_TRUE(Compile(d.Source) == help) << d.Source;
  }
}

// Files that the compile fuzzer found decompile could not write back: each
// compiles cleanly, and its help file must decompile to a source that
// compiles to the same bytes.
TEST(HlptoolDecompile, FoundFilesCompileBackToTheSameBytes) {
  // Each name is a source file in the regress directory under HLPTOOL_TEST_DIR; another found file
  // joins the test by being put there and named in this list.
  for (const char* name : {"decompile-nested-dummy.txt"}) {
    SCOPED_TRACE(name);
    const std::string help = Compile(ReadAll(std::string(HLPTOOL_TEST_DIR) + "/regress/" + name));
    const Decompiled d = Decompile(help);
    EXPECT_EQ(d.Status, kToolSound) << d.Reasons;
    EXPECT_EQ(d.Reasons, "");
    EXPECT_TRUE(Compile(d.Source) == help);
  }
}

// Hand-made files that no source gives: each is reported with its section,
// string and reason, and the closest source is written all the same.
TEST(HlptoolDecompile, WhatNoSourceGivesIsReported) {
  // The cases below are small changes to this one file. AB is section 0 in area 1, area 2 is
  // empty, and Dummx is section 1 in area 3. The second link of its body line holds another link
  // inside its text, and the two get different numbers.
  const std::string base = Compile(
      "\\area 1\r\n\\section AB\r\nxyz\r\n\\area 2\r\n\\area 3\r\n\\section Dummx\r\n\\<dummx> "
      "\\<p\\\\<ab\\=dummy>\r\n");
  // The replacements used below are as long as what they replace, so the offsets in the tables and
  // the trailer stay right and only the string itself changes. If `from` is not found, replace
  // throws std::out_of_range and the test ends there.
  const auto changed = [&](std::string_view from, std::string_view to) {
    std::string b = base;
    const std::size_t at = b.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    b.replace(at, from.size(), to);
    return b;
  };
  // Counted back from the end of the file: the trailer, the two section entries, then the entries
  // of areas 3 and 2. That leaves the start of the second of the three area entries.
  const std::size_t area2 = base.size() - kTrailerSize - 2 * kSectionEntrySize - 2 * kAreaEntrySize;
  std::string area2_last = base;
  // Byte 2 of the entry is the low byte of Last, behind the two bytes of First, so Last goes from
  // 0 to 5. Area 2 is empty and lies in front of section 1, where area 3 begins; a source can only
  // give it the section before that, 0, as its Last.
  area2_last[area2 + 2] = 5;
  struct Case {
    const char* Name;
    std::string File;
    std::string Reason;
  };
  // The offset 12 in the first reason is the 11 characters of \section AB and the one byte that
  // ends the string. The last case drops a single byte from the end, so the trailer is no longer
  // whole.
  const Case cases[] = {
      {"a CR in a body line", changed("xyz", "x\ry"),
       "section 0 (AB), string 1 at offset 12: no source line gives it: it holds a CR"},
      {"a ^Z in a heading", changed("\\section AB", std::string("\\section A\x1a")),
       "section 0 (A\\x1A), string 0 at offset 0"},
      {"a heading that ends in a backslash and has no identifier", changed("\\section AB", "\\section A\\"),
       "it ends in a backslash, which joins the next source line to it"},
      {"a body line that reads as a directive line", changed("xyz", "\\ab"), "it reads as a directive line"},
      {"a comment line", changed("xyz", "\\*z"), "it reads as a comment line"},
      {"a link to a section named DUMMY", changed("\\section Dummx", "\\section DUMMY"),
       "no link text leads to section 1, whose name is DUMMY"},
      {"a link found inside a link, leading elsewhere than its text", changed("\\\\<0 ab", "\\\\<1 ab"),
       "the link at position 24 leads to section 1, and its text names section 0; a \\= there would be read by the "
       "link at position 14"},
      {"an empty area with a Last no source gives", area2_last,
       "area 2: First -1 and Last 5 come from no source; the closest gives First -1 and Last 0"},
      {"a link number that names no section", changed("<1 dummx", "<7 dummx"), "link number 7 names no section"},
      {"a damaged file", base.substr(0, base.size() - 1), "the file has faults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Decompiled d = Decompile(c.File);
    EXPECT_EQ(d.Status, kToolFaults);
    // Only a part of the reports is looked for, as one change can bring more than one of them.
    EXPECT_NE(d.Reasons.find(c.Reason), std::string::npos) << d.Reasons;
    // The opening comment is written before the tables are looked at, so it is there even for a
    // file whose tables cannot be read.
    EXPECT_TRUE(d.Source.starts_with("\\* Decompiled by hlptool from \"t.hlp\"\r\n")) << d.Source;
  }
}

TEST(HlptoolDecompile, CommandLine) {
  TempDir dir;
  const std::string help = Compile("\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\\'7'\r\nBye\r\n");
  WriteAll(dir / "w.hlp", help);
  const std::string expected = "\\* Decompiled by hlptool from \"" + (dir / "w.hlp").string() +
                               "\"\r\n\\area 1\r\n\\section Intro\r\nHello \\<Next>\r\n\\section Next\\'7'\r\nBye\r\n";
  StringSink out, err;
  EXPECT_EQ(RunHlptool({"decompile", dir / "w.hlp"}, out, err), kToolSound);
  EXPECT_EQ(out.Written, expected);
  EXPECT_EQ(err.Written, "");

  StringSink out2, err2;
  EXPECT_EQ(RunHlptool({"decompile", dir / "w.hlp", dir / "w.txt"}, out2, err2), kToolSound);
  // With an output file named, neither sink gets anything, not even a message of success.
  EXPECT_EQ(out2.Written + err2.Written, "");
  EXPECT_EQ(ReadAll(dir / "w.txt"), expected);

  StringSink out3, err3;
  // The help file as its own output must be refused, and its bytes must still be there afterwards.
  EXPECT_EQ(RunHlptool({"decompile", dir / "w.hlp", dir / "w.hlp"}, out3, err3), kToolFaults);
  EXPECT_NE(err3.Written.find("is the help file itself"), std::string::npos) << err3.Written;
  EXPECT_EQ(ReadAll(dir / "w.hlp"), help);

  StringSink out4, err4;
  // The command word and the two files it can take make three operands, so "b" is the one too
  // many. This is a usage error, with a status of its own.
  EXPECT_EQ(RunHlptool({"decompile", dir / "w.hlp", "a", "b"}, out4, err4), kToolUsage);
  EXPECT_NE(err4.Written.find("too many operands for decompile"), std::string::npos) << err4.Written;
}

}  // namespace
}  // namespace helpc::tool
