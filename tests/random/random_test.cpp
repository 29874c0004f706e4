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

int SeedCount() {
  const char* n = std::getenv("HELPC_RANDOM_SEEDS");
  return n != nullptr ? std::atoi(n) : 400;
}

class RandomSources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "helpc-random-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  struct Outcome {
    int status;
    std::string diagnostics, errors;
    std::string help;
  };

  Outcome Compile(const std::string& source) {
    const std::string src = (dir_ / "src.txt").string(), hlp = (dir_ / "src.hlp").string();
    std::ofstream(src, std::ios::binary) << source;
    StringSink d, e;
    Outcome o;
    o.status = RunHelpc({src, hlp}, d, e);
    o.diagnostics = d.Written;
    o.errors = e.Written;
    std::ifstream in(hlp, std::ios::binary);
    o.help.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return o;
  }

  fs::path dir_;
};

std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Where the complete file differs from the one expected, in words.
std::string FirstDifference(const std::string& got, const GeneratedSource& g) {
  HelpImage image;
  const std::string broken = DecodeHelpImage(Bytes(got), image);
  if (!broken.empty()) return "layout: " + broken;
  if (image.sections.size() != g.sections.size()) {
    return std::to_string(image.sections.size()) + " sections for " + std::to_string(g.sections.size());
  }
  for (std::size_t k = 0; k < g.sections.size(); ++k) {
    const ImageSection& s = image.sections[k];
    const ExpectedSection& e = g.sections[k];
    const std::string at = "section " + std::to_string(k) + " (" + Readable(e.name) + "): ";
    if (s.entry.Identifier != e.identifier) {
      return at + "identifier " + std::to_string(s.entry.Identifier) + ", expected " + std::to_string(e.identifier);
    }
    if (s.strings.front() != e.heading) return at + "heading " + Readable(s.strings.front()) + ", expected " + Readable(e.heading);
    if (s.strings.size() != e.lines.size() + 1) {
      return at + std::to_string(s.strings.size() - 1) + " body lines, expected " + std::to_string(e.lines.size());
    }
    for (std::size_t i = 0; i < e.lines.size(); ++i) {
      if (s.strings[i + 1] != e.lines[i]) {
        return at + "line " + std::to_string(i + 1) + " " + Readable(s.strings[i + 1]) + ", expected " + Readable(e.lines[i]);
      }
    }
  }
  if (image.areas.size() != g.areas.size()) return std::to_string(image.areas.size()) + " areas for " + std::to_string(g.areas.size());
  for (std::size_t a = 0; a < g.areas.size(); ++a) {
    if (image.areas[a].First != g.areas[a].First || image.areas[a].Last != g.areas[a].Last) {
      return "area " + std::to_string(a + 1) + ": " + std::to_string(image.areas[a].First) + ".." +
             std::to_string(image.areas[a].Last) + ", expected " + std::to_string(g.areas[a].First) + ".." +
             std::to_string(g.areas[a].Last);
    }
  }
  return "trailer";
}

// For each seed: a run without diagnostics exits 0 and writes a sound help
// file, for a valid source exactly the one the generator planned, which
// hlptool decompiles to a source that compiles to it again; a run with
// diagnostics exits 1 and leaves the help file as the failure leaves it.
TEST_F(RandomSources, CompileAsPlanned) {
  int failures = 0;
  const int seeds = SeedCount();
  for (int seed = 1; seed <= seeds && failures < 5; ++seed) {
    const GeneratedSource g = GenerateSource(static_cast<std::uint64_t>(seed));
    const Outcome o = Compile(g.bytes);
    const std::string context = "seed " + std::to_string(seed) + ", source: " + Readable(g.bytes.substr(0, 3000)) +
                                "\ndiagnostics: " + Readable(o.diagnostics.substr(0, 2000));
    EXPECT_EQ(o.errors, "") << context;
    if (o.diagnostics.empty()) {
      EXPECT_EQ(o.status, 0) << context;
      EXPECT_TRUE(g.expect == Expect::kClean || g.expect == Expect::kAny) << "no diagnostic for a broken source, " << context;
      for (const auto& f : tool::CheckHelpFile(Bytes(o.help))) ADD_FAILURE() << "check: " << f.Offset << ": " << f.What << ", " << context;
      HelpImage image;
      EXPECT_EQ(DecodeHelpImage(Bytes(o.help), image), "") << context;
      if (g.expect == Expect::kClean && o.help != ExpectedHelpFile(g)) ADD_FAILURE() << FirstDifference(o.help, g) << ", " << context;
      // The round trip: the decompiled source compiles to the same bytes.
      StringSink source, reasons;
      EXPECT_EQ(tool::DecompileHelpFile(Bytes(o.help), "src.hlp", source, reasons), tool::kToolSound)
          << reasons.Written << context;
      const Outcome again = Compile(source.Written);
      EXPECT_EQ(again.status, 0) << again.diagnostics << "decompiled: " << Readable(source.Written.substr(0, 3000)) << "\n"
                                 << context;
      EXPECT_TRUE(again.help == o.help) << "decompiled: " << Readable(source.Written.substr(0, 3000)) << "\n" << context;
    } else {
      EXPECT_EQ(o.status, 1) << context;
      EXPECT_TRUE(o.diagnostics.ends_with("\r\n")) << context;
      EXPECT_NE(g.expect, Expect::kClean) << context;
      if (!g.message.empty()) {
        EXPECT_NE(o.diagnostics.find(g.message), std::string::npos) << "expected " << g.message << ", " << context;
      }
      if (g.expect == Expect::kPass1Error) {
        EXPECT_EQ(o.help.size(), 0u) << context;
      }
      if (g.expect == Expect::kPass2Error) {
        std::vector<std::string> headings, expected;
        EXPECT_EQ(CheckBodiesOnly(Bytes(o.help), g.sections.size(), &headings), "") << context;
        for (const auto& s : g.sections) expected.push_back(s.heading);
        EXPECT_EQ(headings, expected) << context;
      }
      if (g.expect == Expect::kAny && !o.help.empty()) {
        std::vector<std::string> strings;
        EXPECT_TRUE(SplitStrings(Bytes(o.help), strings) && IsHeadingLine(strings.front())) << context;
      }
    }
    if (::testing::Test::HasFailure()) ++failures;  // a few more seeds after the first failure, then stop
  }
}

// The generator is reproducible, and across the default seeds it writes
// every construct of the source language and every kind of outcome.
TEST(RandomSourceGenerator, ReproducibleAndComplete) {
  EXPECT_EQ(GenerateSource(7).bytes, GenerateSource(7).bytes);
  EXPECT_NE(GenerateSource(7).bytes, GenerateSource(8).bytes);

  const std::vector<std::string> constructs = {
      "\\area", "\\section", "\\'", "\\{", "\\(", "\\<", "\\[", "\\=", "\\\\", "\\*", "\\end", "\\index", "\\>", "\\]",
      "\\\r\n", "\\\r", "\r\n", "\x1a", "\t", std::string(1, '\0')};
  std::set<std::string> missing(constructs.begin(), constructs.end());
  std::set<Expect> outcomes;
  bool dummy = false, high = false, lone_lf = false, lone_cr = false, long_line = false, cut = false, huge = false;
  for (int seed = 1; seed <= 400; ++seed) {
    const GeneratedSource g = GenerateSource(static_cast<std::uint64_t>(seed));
    for (const auto& c : constructs) {
      if (g.bytes.find(c) != std::string::npos) missing.erase(c);
    }
    outcomes.insert(g.expect);
    for (std::size_t i = 0; i < g.bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(g.bytes[i]);
      high |= c >= 128;
      lone_lf |= c == '\n' && (i == 0 || g.bytes[i - 1] != '\r');
      lone_cr |= c == '\r' && (i + 1 == g.bytes.size() || g.bytes[i + 1] != '\n');
    }
    dummy |= g.bytes.find("ummy") != std::string::npos;
    for (const auto& s : g.sections) {
      for (const auto& l : s.lines) {
        long_line |= l.size() == 255;
        cut |= l.size() == 255 && l.find("\\<") != std::string::npos;
      }
      std::size_t bytes = s.heading.size() + 1;
      for (const auto& l : s.lines) bytes += l.size() + 1;
      huge |= bytes == 64000;
    }
  }
  EXPECT_TRUE(missing.empty()) << "never written: " << Readable(*missing.begin());
  EXPECT_EQ(outcomes.size(), 4u);
  EXPECT_TRUE(dummy && high && lone_lf && lone_cr && long_line && cut && huge)
      << dummy << high << lone_lf << lone_cr << long_line << cut << huge;
}

}  // namespace
}  // namespace helpc::testing
