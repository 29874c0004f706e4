// The analysis of sources in memory: every diagnostic where it stands (as
// the batch check prints it), the warnings of what the compiler takes
// silently, the sections and links with their places; and, for every
// source of the fuzz corpus, the examples and the random sources, the
// compiler's own output byte for byte.
#include "analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check.h"
#include "driver/run.h"
#include "generator.h"
#include "ground/sinks.h"
#include "hints.h"

namespace helpc::lsp {
namespace {

namespace fs = std::filesystem;

// Every line gets CR LF, the last one too, so a source whose last line must end otherwise has that
// line appended by hand, as the one that ends in a backslash does.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Runs the analysis with its default limits and renders it under the file name f, so each expected
// line opens with f:LINE:COL.
std::string Check(const std::string& source) { return FormatDiagnostics("f", source, Analyse(source), CodePage::kCp437); }

// n must not be negative: the cast would turn it into an enormous length.
std::string Repeat(char ch, int n) { return std::string(static_cast<std::size_t>(n), ch); }

// Each source's complete list of diagnostics, as the check prints them.
TEST(Analysis, DiagnosticsStandWhereTheFaultIs) {
  struct Case {
    std::string Name;
    std::string Source;
    // Compared whole, so one diagnostic too many, one missing or two in another order fail the
    // case; an empty string demands that there are none.
    std::string Expected;
  };
  const std::string ten_sections = [] {
    std::string s;
    for (int k = 0; k < 10; ++k) s += "\\section S" + std::to_string(k) + "\r\n\\<S" + std::to_string(k) + ">\r\n";
    return s;
  }();
  const std::vector<Case> cases = {
      {"a clean source", Crlf({"\\area 1", "\\section Intro", "see \\<Next>", "\\section Next", "back to \\[intro]"}), ""},
      {"carets of pass 1, and pass-2 errors on the lines pass 1 passed",
       Crlf({"\\area 1", "\\section A", "x \\(16,0) \\<B>", "\\<Nowhere> \\<dummy>", "\\{65*0}", "\\<b>"}),
       "f:3:7: error: Foreground palette number > 15 [foreground-palette-number-too-large]\n"
       "f:4:1: error: 'NOWHERE' undefined [undefined-target]\n"
       "f:5:7: error: Invalid or missing repeat count [invalid-or-missing-repeat-count]\n"
       "f:6:1: error: 'B' undefined [undefined-target]\n"
       "f:2:10: note: did you mean 'A' (section 0)?\n"},
      {"an undefined target at its link's column with the names meant; a duplicate name with the first heading",
       Crlf({"\\area 1", "\\section Printing", "see \\<Printer> and \\[Prnting\\=printng].", "\\section printing"}),
       "f:3:5: error: 'PRINTER' undefined [undefined-target]\n"
       "f:3:20: error: 'PRINTNG' undefined [undefined-target]\n"
       "f:2:10: note: did you mean 'Printing' (section 0)?\n"
       "f:4:10: error: Duplicate section name  [duplicate-section-name]\n"
       "f:2:10: note: section 0 has this name first\n"},
      {"pass-2 errors after a heading that pass 1 did not register, in the sections after it",
       Crlf({"\\area 1", "\\section A", "x", "\\section A", "y \\<Nowhere>", "\\section B", "\\<Elsewhere> \\<a>"}),
       "f:4:10: error: Duplicate section name  [duplicate-section-name]\n"
       "f:2:10: note: section 0 has this name first\n"
       "f:5:3: error: 'NOWHERE' undefined [undefined-target]\n"
       "f:6:10: note: no link leads to section B [unreferenced-section]\n"
       "f:7:1: error: 'ELSEWHERE' undefined [undefined-target]\n"},
      {"a logical line of three physical lines: the caret on the physical line that holds it",
       Crlf({"\\area 1", "\\section A", "text \\", "more \\", "\\(1,99) end"}),
       "f:5:7: error: Background palette number > 15 [background-palette-number-too-large]\n"},
      {"the caret just behind the end of a joined line",
       Crlf({"\\area 1", "\\section A", "\\<Link\\", " text"}),
       "f:4:6: error: Missing closing bracket [missing-closing-bracket]\n"},
      {"fatal: the last physical line ends in a backslash", Crlf({"\\area 1", "\\section A", "x"}) + "end\\",
       "f:4:1: error: Missing continuation line [missing-continuation-line]\n"},
      {"fatal: a joined line over 255", Crlf({"\\area 1", "\\section A", Repeat('a', 200) + "\\", Repeat('b', 56)}),
       "f:4:1: error: Line longer than 255 [line-too-long]\n"},
      {"no sections", Crlf({"\\* only a comment"}), "f:1:1: error: No sections [no-sections]\n"},
      {"LF line ends: one line to the compiler", "\\area 1\n\\section A\ntext\n",
       "f:1:1: error: No sections [no-sections]\n"
       "f:1:8: warning: line end of LF alone (3 in the file): the compiler ends lines at CR or CR LF only, so the lines "
       "around it run together [lf-line-end]\n"},
      {"a physical line cut at 255", Crlf({"\\area 1", "\\section A", Repeat('x', 300)}),
       "f:3:256: warning: physical line of 300 characters: the compiler keeps the first 255 and drops the other 45 without "
       "a word [line-cut]\n"},
      {"misspelt directives",
       Crlf({"\\area 1", "\\Section A", "\\section B", "\\sectoin C", "\\areas 2", "\\index", "\\endnote"}),
       "f:2:1: warning: \\Section is no directive (directive words are lower case: \\section); the compiler ignores this "
       "line [misspelt-directive]\n"
       "f:4:1: warning: \\sectoin is no directive (did you mean \\section?); the compiler ignores this line "
       "[misspelt-directive]\n"
       "f:5:1: warning: \\areas is read as \\area followed by \"s\" [misspelt-directive]\n"
       "f:5:6: error: \\area must be followed by a number [area-not-followed-by-number]\n"
       "f:7:1: warning: \\endnote is read as \\end followed by \"note\" [misspelt-directive]\n"},
      {"body lines before the first section; a section no link leads to; one identifier twice",
       Crlf({"\\area 1", "", "stray text", "\\section A\\'7'", "\\section B\\'7'", "\\section C", "\\<C>"}),
       "f:3:1: warning: body line before the first section: the help file does not keep it [body-before-section]\n"
       "f:5:10: note: no link leads to section B [unreferenced-section]\n"
       "f:5:10: warning: section B has the identifier 7 of section A [duplicate-identifier]\n"
       "f:4:10: note: section A has identifier 7\n"},
      {"a link whose number the 255 cut shortens",
       "\\area 1\r\n" + ten_sections + "\\section A\r\n" + Repeat('x', 251) + "\\<A>\r\n",
       "f:23:252: warning: pass 2 writes the link numbers into this line and cuts it at 255 characters: this link does "
       "not reach the help file whole [cut-link-number]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch; the trace tells
    // which one failed.
    EXPECT_EQ(Check(c.Source), c.Expected);
  }
}

// Ranges are half-open byte offsets into the source. Most are checked by cutting the source at
// them and comparing the text, so a failure shows what the range covers instead of two bare
// numbers.
TEST(Analysis, SectionsLinksAndAreas) {
  const std::string source = Crlf({"\\area 1", "\\section  Getting   started\\'12'", "see \\<Next page\\=next>",
                                   "\\area 2", "\\section Next", "\\[getting started] \\<dummy>", "\\end", "after"});
  const Analysis a = Analyse(source);
  // ASSERT, because the lines below index into the vector and would read past its end if a section
  // were lost.
  ASSERT_EQ(a.Sections.size(), 2u);
  const SectionInfo& s = a.Sections[0];
  // Name is the form by which links find a section, in capitals with each run of blanks made one;
  // Written keeps the heading's own case and spacing. Neither holds the identifier.
  EXPECT_EQ(s.Name, "GETTING STARTED");
  EXPECT_EQ(s.Written, "Getting   started");
  EXPECT_EQ(s.Identifier, 12);
  EXPECT_EQ(s.Area, 1);
  // Each line counts its length plus one: 27 + 1 for the heading without its identifier, and 18 +
  // 1 for the link line, where \=next is gone and the section number 1 stands in front of the
  // text.
  EXPECT_EQ(s.BodySize, 28 + 19);  // "\\section  Getting   started", "see \\<1 Next page>"
  // The one reference is \[getting started], written in lower case with a single blank, so the
  // count also proves that matching ignores case and the width of blanks.
  EXPECT_EQ(s.References, 1);
  // Unlike Written, the range of the name takes in the identifier behind it.
  EXPECT_EQ(source.substr(s.NameRange.Begin, s.NameRange.End - s.NameRange.Begin), "Getting   started\\'12'");
  // The extent runs from the backslash of the heading to the end of the last body line, without
  // that line's CR LF and without the \area line that follows.
  EXPECT_EQ(source.substr(s.Extent.Begin, s.Extent.End - s.Extent.Begin),
            "\\section  Getting   started\\'12'\r\nsee \\<Next page\\=next>");
  ASSERT_EQ(a.Links.size(), 3u);
  const LinkInfo& l = a.Links[0];
  // Target gives the folded name, while TargetText below marks the bytes as typed behind \=, and
  // not the visible text "Next page".
  EXPECT_EQ(a.Target(l), "NEXT");
  EXPECT_EQ(l.Section, 1);
  EXPECT_TRUE(l.HasTarget);
  EXPECT_EQ(source.substr(l.Range.Begin, l.Range.End - l.Range.Begin), "\\<Next page\\=next>");
  EXPECT_EQ(source.substr(l.TargetText.Begin, l.TargetText.End - l.TargetText.Begin), "next");
  EXPECT_EQ(source[l.Close], '>');
  EXPECT_EQ(a.Links[1].Section, 0);
  // \<dummy> has a target number that is no index into Sections, and it draws no error. Code that
  // looks up a section by a link's number has to sort this value out first.
  EXPECT_EQ(a.Links[2].Section, 32767);
  ASSERT_EQ(a.Areas.size(), 2u);
  // An area lists its sections by their index in the whole file, not by their place within the
  // area: Next is the first section of its area, yet it is listed as 1.
  EXPECT_EQ(a.Areas[1].Sections, std::vector<int>{1});
  EXPECT_TRUE(a.Pass2Ran);
  EXPECT_EQ(a.CompilerOutput, "");
}

// A source with an error on every line past the section's limit: the
// analysis keeps the first diagnostics up to its limit and counts the rest
// (errors among them), and the compiler's text only where asked.
TEST(Analysis, DiagnosticsPastTheLimitAreCounted) {
  std::string source = "\\area 1\r\n\\section A\r\n";
  for (int i = 0; i < 40000; ++i) source += "x\r\n";
  const Analysis all = Analyse(source);
  // Also guards the subtraction below: with fewer than 100 diagnostics the unsigned difference
  // would wrap around.
  ASSERT_GT(all.Diagnostics.size(), 7000u);
  // The full run must have left nothing out, or its size could not serve as the true total for the
  // limited run.
  EXPECT_EQ(all.DiagnosticsLeftOut, 0u);
  AnalyseLimits limits;
  limits.MostDiagnostics = 100;
  limits.CompilerOutput = false;
  const Analysis some = Analyse(source, limits);
  // ASSERT, since the loop below reads 100 entries.
  ASSERT_EQ(some.Diagnostics.size(), 100u);
  EXPECT_EQ(some.DiagnosticsLeftOut, all.Diagnostics.size() - 100);
  EXPECT_TRUE(some.ErrorsLeftOut);
  EXPECT_TRUE(some.HasErrors());
  // The limit keeps the front of the list in its order; it does not pick by severity.
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(some.Diagnostics[i].Message, all.Diagnostics[i].Message);
  EXPECT_EQ(some.CompilerOutput, "");
  // Shows that this source does make the compiler print something, so the empty text above comes
  // from the limit and not from a lack of messages.
  EXPECT_FALSE(all.CompilerOutput.empty());
}

// The compiler's output, from the analysis in memory, is what helpc prints
// for the same bytes in a file; the line map agrees with the reader.
TEST(Analysis, CompilerOutputIsHelpcs) {
  std::vector<std::pair<std::string, std::string>> sources;
  const auto read = [](const fs::path& p) {
    // Binary mode keeps CR, LF and ^Z as they are; a translated line end would change what is
    // compared.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The folder has to exist, as the iterator throws otherwise. The order in which it yields files
  // does not matter, because each source is compared on its own.
  for (const auto& e : fs::directory_iterator(fs::path(HELPC_SOURCE_DIR) / "fuzz/corpus/compile")) {
    sources.emplace_back(e.path().filename().string(), read(e.path()));
  }
  for (const char* name : {"manual.txt", "mistake.txt", "guide.txt"}) {
    sources.emplace_back(name, read(fs::path(HELPC_SOURCE_DIR) / "examples" / name));
  }
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    // The seed goes into the trace, so a failure tells which one to generate again.
    sources.emplace_back("random seed " + std::to_string(seed), testing::GenerateSource(seed).Bytes);
  }
  // The process id keeps test runs that go on at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("helpc-lsp-parity-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& [name, bytes] : sources) {
    SCOPED_TRACE(name);
    {
      // The block ends the stream's life, which writes out and closes the file before RunHelpc
      // opens it. Each round overwrites the same file.
      std::ofstream out(dir / "s.txt", std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    StringSink diagnostics, errors;
    const int status = RunHelpc({(dir / "s.txt").string(), (dir / "s.hlp").string()}, diagnostics, errors);
    const Analysis a = Analyse(bytes);
    EXPECT_TRUE(a.Failure.empty());
    // The sink for errors is not compared; the analysis answers for the diagnostics only.
    EXPECT_EQ(a.CompilerOutput, diagnostics.Written);
    // Holds in both directions: an error in the analysis without a failing status is as wrong as
    // the reverse.
    EXPECT_EQ(a.HasErrors(), status != kExitClean);
  }
  fs::remove_all(dir);
}

TEST(Check, StatusAndWerror) {
  const fs::path dir = fs::temp_directory_path() / ("helpc-lsp-check-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Returns the full path because the check prints the name it was given, and the expected parts
  // below are built from it. The stream closes on return, before any check reads the file.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out << bytes;
    return (dir / name).string();
  };
  const std::string clean = write("clean.txt", Crlf({"\\area 1", "\\section A", "\\<A>"}));
  // \Section X is ignored with a warning and the real heading after it keeps the source free of
  // errors, so only Werror can make this file fail.
  const std::string warned = write("warned.txt", Crlf({"\\area 1", "\\Section X", "\\section A", "\\<A>"}));
  const std::string failed = write("failed.txt", Crlf({"\\area 1", "\\section A", "\\<B>"}));
  struct Case {
    std::vector<std::string> Files;
    bool Werror;
    int Status;
    // A part, not the whole: it has to occur somewhere in the output. Empty is stricter and
    // demands that nothing was written.
    std::string OutPart;
    std::string ErrPart;
  };
  // The statuses combine over the files: a failure after a clean file gives 1, and a file that
  // cannot be read gives 2, which the clean file checked after it does not lower.
  const std::vector<Case> cases = {
      {{clean}, false, 0, "", ""},
      {{warned}, false, 0, warned + ":2:1: warning: \\Section is no directive", ""},
      {{warned}, true, 1, "[misspelt-directive]\n", ""},
      {{clean, failed}, false, 1, failed + ":3:1: error: 'B' undefined [undefined-target]\n", ""},
      {{(dir / "missing.txt").string(), clean}, false, 2, "", "helpc-lsp: cannot read " + (dir / "missing.txt").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Files[0]);
    StringSink out, err;
    EXPECT_EQ(RunCheck(c.Files, {c.Werror, CodePage::kCp437}, out, err), c.Status);
    if (c.OutPart.empty()) EXPECT_EQ(out.Written, ""); else EXPECT_NE(out.Written.find(c.OutPart), std::string::npos) << out.Written;
    if (c.ErrPart.empty()) EXPECT_EQ(err.Written, ""); else EXPECT_NE(err.Written.find(c.ErrPart), std::string::npos) << err.Written;
  }
  // Control characters of a message are shown escaped, high bytes through
  // the code page.
  const std::string odd = Crlf({"\\area 1", "\\section A", "\\<\\{9}\x82>"});
  // \{9} puts byte 9 into the name, shown as an escape. Byte 0x82 is e with an acute accent in
  // CP437, U+00E9, which is C3 A9 in UTF-8.
  EXPECT_EQ(FormatDiagnostics("f", odd, Analyse(odd), CodePage::kCp437), "f:3:1: error: '\\x09\xC3\xA9' undefined [undefined-target]\nf:2:10: note: did you mean 'A' (section 0)?\n");
  // In latin-1 the same byte is U+0082, so C2 82 in UTF-8. Only the shown text changes with the
  // page, not the places or the notes.
  EXPECT_EQ(FormatDiagnostics("f", odd, Analyse(odd), CodePage::kLatin1), "f:3:1: error: '\\x09\xC2\x82' undefined [undefined-target]\nf:2:10: note: did you mean 'A' (section 0)?\n");
  // in capitals, as every report of helpc and hlptool shows them
  const std::string escape = Crlf({"\\area 1", "\\section A", "\\<\\{27,127}>"});
  EXPECT_EQ(FormatDiagnostics("f", escape, Analyse(escape), CodePage::kCp437), "f:3:1: error: '\\x1B\\x7F' undefined [undefined-target]\nf:2:10: note: did you mean 'A' (section 0)?\n");
  fs::remove_all(dir);
}

// The hints after a run and the server's warnings judge line ends by one
// census: the hint on LF alone comes where the server warns of LF alone
// and no CR is in the text, the hint on CR CR LF where it warns of CR CR
// LF and of no other line end with an LF.
TEST(Analysis, LineEndWarningsAgreeWithTheHints) {
  using namespace std::string_literals;
  struct Case {
    // Separated by '|', which never gets into the source; the loop below cuts the string there.
    std::string Ends;  // the line ends of the source's three lines
    bool LfWarning, CrCrLfWarning;
    // kUsual means that neither hint may appear.
    LineEnds Hint;
  };
  // One line end of another kind is enough to silence a hint, while the warning stays. In the row
  // that starts with LF and has ^Z in its second part, the source is \area 1, LF, \section A, ^Z,
  // and then two CR LF; those two lie behind the end of the text, so it still counts as LF alone.
  const std::vector<Case> cases = {
      {"\r\n|\r\n|\r\n", false, false, LineEnds::kUsual},
      {"\r|\r|\r", false, false, LineEnds::kUsual},
      {"\n|\n|\n", true, false, LineEnds::kLfAlone},
      {"\r\n|\n|\r\n", true, false, LineEnds::kUsual},     // a mix: warned, no hint
      {"\r|\n|\r", true, false, LineEnds::kUsual},
      {"\r\r\n|\r\r\n|\r\r\n", false, true, LineEnds::kCrCrLf},
      {"\r\r\n|\r\n|\r\r\n", false, true, LineEnds::kUsual},
      {"\r\r\n|\r|\r\r\n", false, true, LineEnds::kCrCrLf},  // a CR alone has no LF
      {"\r\r\n|\n|\r\r\n", true, true, LineEnds::kUsual},
      {"\r\r\r\n|\r\r\n|\r\r\n", false, true, LineEnds::kCrCrLf},
      {"\n|\x1a\r\n|\r\n"s, true, false, LineEnds::kLfAlone},  // the text ends at ^Z
      {"\r\r\n|\x1a\n|\n"s, false, true, LineEnds::kCrCrLf},
  };
  const fs::path dir = fs::temp_directory_path() / ("helpc-lsp-ends-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "ends.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Ends));
    std::string source = "\\area 1";
    std::size_t from = 0;
    // The first piece is empty because the \area line is already in the source; that round adds
    // only its line end.
    for (const char* line : {"", "\\section A", "text"}) {
      const std::size_t bar = c.Ends.find('|', from);
      source += line;
      // The last part has no bar behind it and takes the rest. For CR|LF|CR the bars are at 1 and
      // 3, so the parts start at 0, 2 and 4.
      source += c.Ends.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      from = bar == std::string::npos ? c.Ends.size() : bar + 1;
    }
    bool lf = false, crcrlf = false;
    for (const Diagnostic& d : Analyse(source).Diagnostics) {
      lf = lf || d.Id == DiagnosticId::kLfLineEnd;
      crcrlf = crcrlf || d.Id == DiagnosticId::kCrCrLfLineEnd;
    }
    EXPECT_EQ(lf, c.LfWarning);
    EXPECT_EQ(crcrlf, c.CrCrLfWarning);
    // The temporary stream is gone at the end of the statement, so the file is complete when
    // MakeHints, which gets only its path, is called.
    std::ofstream(file, std::ios::binary) << source;
    const std::string hints = MakeHints({file}, kExitReported, PlatformFiles());
    // Compares presence with expectation, so a hint that should not be there fails too. The hints
    // are known by these words; a change of their wording has to be made here as well.
    EXPECT_EQ(hints.find("end in LF alone") != std::string::npos, c.Hint == LineEnds::kLfAlone) << hints;
    EXPECT_EQ(hints.find("end in CR CR LF") != std::string::npos, c.Hint == LineEnds::kCrCrLf) << hints;
    // Each hint stands on a warning of the server.
    if (c.Hint == LineEnds::kLfAlone) {
      // Required in this direction only: the rows with mixed ends have a warning and no hint.
      EXPECT_TRUE(lf && !crcrlf);
    }
    if (c.Hint == LineEnds::kCrCrLf) {
      EXPECT_TRUE(crcrlf && !lf);
    }
  }
  // Reached after failed expectations too, since EXPECT does not leave the test.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace helpc::lsp
