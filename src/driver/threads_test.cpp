// Whole compiles with pass 2 on 1 to 16 threads: the help file, the
// diagnostics, their order and the exit status are the same for every
// count. The sources span many of the chunks that pass 2 hands between its
// threads, with what pass 2 alone reports: undefined links, full section
// buffers (also before the first section), lines that the link numbers
// make too long.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/run.h"
#include "temp_dir.h"

namespace helpc {
namespace {

using test_support::TempDir;

struct Outcome {
  int Status = 0;
  std::string Out, Err, Help;
};

Outcome Compile(const std::string& source, const char* threads) {
  TempDir dir;
  const std::string src = (dir / "s.txt").string(), hlp = (dir / "s.hlp").string();
  std::ofstream(src, std::ios::binary) << source;
  setenv("HELPC_THREADS", threads, 1);
  StringSink out, err;
  Outcome o;
  o.Status = RunHelpc({src, hlp}, out, err);
  unsetenv("HELPC_THREADS");
  o.Out = out.Written;
  o.Err = err.Written;
  std::ifstream in(hlp, std::ios::binary);
  o.Help.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return o;
}

std::string Line(const std::string& text) { return text + "\r\n"; }

// Sections whose bodies hold links of every kind, attributes, code lists,
// comments, ignored directives and continued lines; about 3.5 KB each.
// The names are `name` and a number; with `areas`, every 60th section
// opens the next area.
std::string Sections(int count, const std::string& name = "Part ", bool areas = true) {
  std::string s;
  for (int n = 0; n < count; ++n) {
    s += Line("\\section " + name + std::to_string(n) + (n % 7 == 0 ? "\\'" + std::to_string(n) + "'" : ""));
    for (int k = 0; k < 40; ++k) {
      const std::string to = std::to_string((n * 31 + k * 17) % count);
      switch (k % 8) {
        case 0: s += Line("plain text of part " + std::to_string(n) + ", line " + std::to_string(k)); break;
        case 1: s += Line("see \\<part " + to + "> and \\[Part  " + to + "] \\(1,2)colour\\(15,0)"); break;
        case 2: s += Line("\\<shown\\=part " + to + "> and \\<Dummy> \\{65*3,97-99}"); break;
        case 3: s += Line("\\* a comment \\<nowhere>"); break;
        case 4: s += Line("a line that goes on \\"); s += Line("in the next \\<part " + to + ">"); break;
        case 5: s += Line("\\unknown directive"); break;
        case 6: s += Line(""); break;
        default: s += Line(std::string(60, 'x') + "\\\\<part " + to + ">"); break;
      }
    }
    if (areas && n % 60 == 59) s += Line("\\area " + std::to_string(n / 60 + 2));
  }
  return s;
}

TEST(PassTwoThreads, EveryCountGivesTheSameBytes) {
  // A line of links to part 1: the numbers inserted take it past 255
  // characters, cut off its last link's end.
  std::string crowded;
  while (crowded.size() < 240) crowded += "\\<part 1>";
  // More than a full section buffer of lines, each with a link to no
  // section: every line past the buffer's end is reported twice.
  std::string overflow;
  for (int k = 0; k < 700; ++k) overflow += Line(std::string(100, 'o') + " \\<missing " + std::to_string(k % 3) + ">");

  struct Row {
    const char* What;
    std::string Source;
    bool Reports;  // pass 2 reports something
  };
  const std::vector<Row> rows = {
      {"clean", Line("\\area 1") + Sections(400), false},
      {"errors of pass 2", Line("\\area 1") + overflow + Sections(200) + Line("\\section Full") + overflow +
                               Line(crowded) + Sections(150, "Last ", false).substr(0, 400000) + Line("\\<undefined>"),
       true},
      {"an \\end in the middle", Line("\\area 1") + Sections(300) + Line("  \\end") + Line("\\section Part 1") +
                                    Line("\\<undefined>") + "no line end",
       false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    const Outcome one = Compile(r.Source, "1");
    EXPECT_EQ(one.Status, r.Reports ? kExitReported : kExitClean);
    EXPECT_EQ(one.Out.empty(), !r.Reports);
    EXPECT_GT(one.Help.size(), 300000u);
    if (r.Reports) {
      EXPECT_NE(one.Out.find("' undefined"), std::string::npos);
      EXPECT_NE(one.Out.find("Maximum section length exceeded"), std::string::npos);
    }
    for (const char* threads : {"2", "3", "4", "7", "8", "16"}) {
      SCOPED_TRACE(threads);
      const Outcome many = Compile(r.Source, threads);
      EXPECT_EQ(many.Status, one.Status);
      EXPECT_EQ(many.Out, one.Out);
      EXPECT_EQ(many.Err, one.Err);
      EXPECT_EQ(many.Help, one.Help);
    }
  }
}

}  // namespace
}  // namespace helpc
