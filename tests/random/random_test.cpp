// Properties of whole compiles of random help sources. Every failure names
// its seed; GenerateSource(seed) gives the same source again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "driver/run.h"
#include "ground/sinks.h"
#include "decompile.h"
#include "generator.h"
#include "help_image.h"
#include "hlptool.h"

namespace helpc::testing {
namespace {

namespace fs = std::filesystem;

// The environment variable replaces the default of 400. atoi reads a text that does not start with
// a number as 0, and then the seed loop has no round.
int SeedCount() {
  const char* n = std::getenv("HELPC_RANDOM_SEEDS");
  return n != nullptr ? std::atoi(n) : 400;
}

class RandomSources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "helpc-random-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs a writable buffer. Dir is
    // set only once the folder exists, because the ASSERT leaves SetUp on failure.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    Dir = templ;
  }
  void TearDown() override {
    // With an error_code remove_all reports a failed removal instead of throwing, so a folder left
    // behind does not fail the test.
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }

  struct Outcome {
    int Status;
    std::string Diagnostics, Errors;
    std::string Help;
  };

  // Runs one whole compile in-process. Each call writes over the same src.txt, but the outcome
  // holds its results in memory, so an earlier one stays usable after the next call.
  Outcome Compile(const std::string& source) {
    const std::string src = (Dir / "src.txt").string(), hlp = (Dir / "src.hlp").string();
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before RunHelpc opens it. Binary mode keeps CR, LF and 0x1A bytes as generated.
    std::ofstream(src, std::ios::binary) << source;
    StringSink d, e;
    Outcome o;
    o.Status = RunHelpc({src, hlp}, d, e);
    o.Diagnostics = d.Written;
    o.Errors = e.Written;
    std::ifstream in(hlp, std::ios::binary);
    // A help file that cannot be opened reads as empty, so callers see no difference between a
    // missing file and an empty one.
    o.Help.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return o;
  }

  fs::path Dir;
};

// A view, not a copy: the string must outlive the span. Unsigned bytes keep length prefixes above
// 127 from turning negative.
std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Where the complete file differs from the one expected, in words.
std::string FirstDifference(const std::string& got, const GeneratedSource& g) {
  HelpImage image;
  // The layout comes first because the rest relies on it: an image that decodes without complaint
  // has at least one string in each section, so front() below is valid.
  const std::string broken = DecodeHelpImage(Bytes(got), image);
  if (!broken.empty()) return "layout: " + broken;
  if (image.Sections.size() != g.Sections.size()) {
    return std::to_string(image.Sections.size()) + " sections for " + std::to_string(g.Sections.size());
  }
  for (std::size_t k = 0; k < g.Sections.size(); ++k) {
    const ImageSection& s = image.Sections[k];
    const ExpectedSection& e = g.Sections[k];
    const std::string at = "section " + std::to_string(k) + " (" + Readable(e.Name) + "): ";
    if (s.Entry.Identifier != e.Identifier) {
      return at + "identifier " + std::to_string(s.Entry.Identifier) + ", expected " + std::to_string(e.Identifier);
    }
    if (s.Strings.front() != e.Heading) return at + "heading " + Readable(s.Strings.front()) + ", expected " + Readable(e.Heading);
    // Strings holds the heading first, so a section planned with 3 body lines must have 4 strings,
    // and body line i is string i + 1.
    if (s.Strings.size() != e.Lines.size() + 1) {
      return at + std::to_string(s.Strings.size() - 1) + " body lines, expected " + std::to_string(e.Lines.size());
    }
    for (std::size_t i = 0; i < e.Lines.size(); ++i) {
      if (s.Strings[i + 1] != e.Lines[i]) {
        return at + "line " + std::to_string(i + 1) + " " + Readable(s.Strings[i + 1]) + ", expected " + Readable(e.Lines[i]);
      }
    }
  }
  if (image.Areas.size() != g.Areas.size()) return std::to_string(image.Areas.size()) + " areas for " + std::to_string(g.Areas.size());
  for (std::size_t a = 0; a < g.Areas.size(); ++a) {
    if (image.Areas[a].First != g.Areas[a].First || image.Areas[a].Last != g.Areas[a].Last) {
      return "area " + std::to_string(a + 1) + ": " + std::to_string(image.Areas[a].First) + ".." +
             std::to_string(image.Areas[a].Last) + ", expected " + std::to_string(g.Areas[a].First) + ".." +
             std::to_string(g.Areas[a].Last);
    }
  }
  // Named by elimination: the caller found the bytes unequal, yet layout, sections and area bounds
  // all agree.
  return "trailer";
}

// For each seed: a run without diagnostics exits 0 and writes a sound help
// file, for a valid source exactly the one the generator planned, which
// hlptool decompiles to a source that compiles to it again; a run with
// diagnostics exits 1 and leaves the help file as the failure leaves it.
TEST_F(RandomSources, CompileAsPlanned) {
  int failures = 0;
  const int seeds = SeedCount();
  // HasFailure stays true once anything has failed, so failures counts the seeds run since then,
  // not the failing ones. With a first failure at seed 10, seeds 11 to 14 still run and then the
  // loop stops.
  for (int seed = 1; seed <= seeds && failures < 5; ++seed) {
    const GeneratedSource g = GenerateSource(static_cast<std::uint64_t>(seed));
    const Outcome o = Compile(g.Bytes);
    const std::string context = "seed " + std::to_string(seed) + ", source: " + Readable(g.Bytes.substr(0, 3000)) +
                                "\ndiagnostics: " + Readable(o.Diagnostics.substr(0, 2000));
    EXPECT_EQ(o.Errors, "") << context;
    // The branch follows what the compiler did, not the plan, since a kAny source may go either
    // way. The checks on g.Expected inside each branch tie the two together.
    if (o.Diagnostics.empty()) {
      EXPECT_EQ(o.Status, 0) << context;
      EXPECT_TRUE(g.Expected == Expect::kClean || g.Expected == Expect::kAny) << "no diagnostic for a broken source, " << context;
      for (const auto& f : tool::CheckHelpFile(Bytes(o.Help))) ADD_FAILURE() << "check: " << f.Offset << ": " << f.What << ", " << context;
      HelpImage image;
      EXPECT_EQ(DecodeHelpImage(Bytes(o.Help), image), "") << context;
      if (g.Expected == Expect::kClean && o.Help != ExpectedHelpFile(g)) ADD_FAILURE() << FirstDifference(o.Help, g) << ", " << context;
      // The round trip: the decompiled source compiles to the same bytes.
      StringSink source, reasons;
      EXPECT_EQ(tool::DecompileHelpFile(Bytes(o.Help), "src.hlp", source, reasons), tool::kToolSound)
          << reasons.Written << context;
      // This overwrites src.hlp; the comparison below uses the first file's bytes from o.Help.
      const Outcome again = Compile(source.Written);
      EXPECT_EQ(again.Status, 0) << again.Diagnostics << "decompiled: " << Readable(source.Written.substr(0, 3000)) << "\n"
                                 << context;
      // EXPECT_TRUE on the comparison keeps two whole binary files out of the failure message.
      EXPECT_TRUE(again.Help == o.Help) << "decompiled: " << Readable(source.Written.substr(0, 3000)) << "\n" << context;
    } else {
      EXPECT_EQ(o.Status, 1) << context;
      EXPECT_TRUE(o.Diagnostics.ends_with("\r\n")) << context;
      EXPECT_NE(g.Expected, Expect::kClean) << context;
      if (!g.Message.empty()) {
        EXPECT_NE(o.Diagnostics.find(g.Message), std::string::npos) << "expected " << g.Message << ", " << context;
      }
      if (g.Expected == Expect::kPass1Error) {
        EXPECT_EQ(o.Help.size(), 0u) << context;
      }
      if (g.Expected == Expect::kPass2Error) {
        std::vector<std::string> headings, expected;
        // CheckBodiesOnly compares only the number of headings; the gathered texts then show that
        // they are the planned ones in the planned order.
        EXPECT_EQ(CheckBodiesOnly(Bytes(o.Help), g.Sections.size(), &headings), "") << context;
        for (const auto& s : g.Sections) expected.push_back(s.Heading);
        EXPECT_EQ(headings, expected) << context;
      }
      // An empty file splits into no strings, and front() on an empty vector is undefined, hence
      // the test for emptiness first.
      if (g.Expected == Expect::kAny && !o.Help.empty()) {
        std::vector<std::string> strings;
        EXPECT_TRUE(SplitStrings(Bytes(o.Help), strings) && IsHeadingLine(strings.front())) << context;
      }
    }
    if (::testing::Test::HasFailure()) ++failures;  // a few more seeds after the first failure, then stop
  }
}

// The generator is reproducible, and across the default seeds it writes
// every construct of the source language and every kind of outcome.
TEST(RandomSourceGenerator, ReproducibleAndComplete) {
  EXPECT_EQ(GenerateSource(7).Bytes, GenerateSource(7).Bytes);
  EXPECT_NE(GenerateSource(7).Bytes, GenerateSource(8).Bytes);

  // The NUL is built by length because the literal "\0" would become an empty string, which find
  // reports in any source.
  const std::vector<std::string> constructs = {
      "\\area", "\\section", "\\'", "\\{", "\\(", "\\<", "\\[", "\\=", "\\\\", "\\*", "\\end", "\\index", "\\>", "\\]",
      "\\\r\n", "\\\r", "\r\n", "\x1a", "\t", std::string(1, '\0')};
  std::set<std::string> missing(constructs.begin(), constructs.end());
  std::set<Expect> outcomes;
  bool dummy = false, high = false, lone_lf = false, lone_cr = false, long_line = false, cut = false, huge = false;
  // A fixed 400 rather than SeedCount(), so a smaller run set through the environment cannot make
  // a construct seem missing.
  for (int seed = 1; seed <= 400; ++seed) {
    const GeneratedSource g = GenerateSource(static_cast<std::uint64_t>(seed));
    for (const auto& c : constructs) {
      if (g.Bytes.find(c) != std::string::npos) missing.erase(c);
    }
    outcomes.insert(g.Expected);
    for (std::size_t i = 0; i < g.Bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(g.Bytes[i]);
      high |= c >= 128;
      // "a\r\nb" sets neither flag, "a\n\rb" sets both. An LF as the first byte and a CR as the
      // last count as lone.
      lone_lf |= c == '\n' && (i == 0 || g.Bytes[i - 1] != '\r');
      lone_cr |= c == '\r' && (i + 1 == g.Bytes.size() || g.Bytes[i + 1] != '\n');
    }
    dummy |= g.Bytes.find("ummy") != std::string::npos;
    for (const auto& s : g.Sections) {
      for (const auto& l : s.Lines) {
        // 255 is the longest string that a one-byte length prefix can describe.
        long_line |= l.size() == 255;
        cut |= l.size() == 255 && l.find("\\<") != std::string::npos;
      }
      // The stored size of the body, one length byte for each string: a heading of 9 bytes and one
      // line of 20 give 10 + 21 = 31.
      std::size_t bytes = s.Heading.size() + 1;
      for (const auto& l : s.Lines) bytes += l.size() + 1;
      huge |= bytes == 64000;
    }
  }
  // The streamed text is evaluated only when the expectation fails, so begin() is never
  // dereferenced on an empty set.
  EXPECT_TRUE(missing.empty()) << "never written: " << Readable(*missing.begin());
  EXPECT_EQ(outcomes.size(), 4u);
  EXPECT_TRUE(dummy && high && lone_lf && lone_cr && long_line && cut && huge)
      << dummy << high << lone_lf << lone_cr << long_line << cut << huge;
}

}  // namespace
}  // namespace helpc::testing
