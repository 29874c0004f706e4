// Times the display model over every page of a help file: the pages made
// (SectionPage), made and turned into text (PageText, plain and with
// colours), and made and cut into runs with each run's text (as the C API
// hands them out). Prints the time of each and the speed over the bytes of
// page text (plain) that the file gives, best of RUNS.
//
//   helpc_bench_page FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "read/contents.h"
#include "read/page.h"
#include "read/page_text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Best(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    work();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: helpc_bench_page FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::string problem;
  const auto h = helpc::read::OpenHelpContents(argv[1], problem);
  if (!h) {
    std::fprintf(stderr, "helpc_bench_page: %s\n", problem.c_str());
    return 1;
  }
  using helpc::read::TextColours;
  const std::size_t count = h->Sections.size();
  std::uint64_t text_bytes = 0, cells = 0, sink = 0;
  for (std::size_t n = 0; n < count; ++n) {
    text_bytes += helpc::read::PageText(helpc::read::SectionPage(*h, n), TextColours::kNone).size();
  }
  const double mb = static_cast<double>(text_bytes) / 1e6;
  std::printf("%zu sections, %.1f MB of page text\n", count, mb);
  const auto report = [&](const char* what, double t) {
    std::printf("%-34s %8.3f s  %8.1f MB/s of page text\n", what, t, mb / t);
  };
  report("pages made", Best(runs, [&] {
           for (std::size_t n = 0; n < count; ++n) {
             const helpc::read::Page page = helpc::read::SectionPage(*h, n);
             for (const auto& line : page.Lines) cells += line.size();
           }
         }));
  {
    // PageText alone, of pages made beforehand.
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
      double t = 0;
      for (std::size_t n = 0; n < count; ++n) {
        const helpc::read::Page page = helpc::read::SectionPage(*h, n);
        const Clock::time_point start = Clock::now();
        sink += helpc::read::PageText(page, TextColours::kNone).size();
        t += std::chrono::duration<double>(Clock::now() - start).count();
      }
      if (t < best) best = t;
    }
    report("the text alone, plain", best);
  }
  for (const auto& [name, mode] : {std::pair{"page text, plain", TextColours::kNone},
                                   std::pair{"page text, 16 colours", TextColours::kAnsi16},
                                   std::pair{"page text, 24-bit colours", TextColours::kTrueColour}}) {
    report(name, Best(runs, [&, mode = mode] {
             for (std::size_t n = 0; n < count; ++n) {
               sink += helpc::read::PageText(helpc::read::SectionPage(*h, n), mode).size();
             }
           }));
  }
  report("runs and their text", Best(runs, [&] {
           for (std::size_t n = 0; n < count; ++n) {
             const helpc::read::Page page = helpc::read::SectionPage(*h, n);
             for (const auto& line : page.Lines) {
               for (const helpc::read::CellRun& run : helpc::read::RunsOf(line)) {
                 sink += helpc::read::Utf8Of(line, run.From, run.To).size();
               }
             }
           }
         }));
  return sink == 0 && cells == 0 && text_bytes != 0 ? 1 : 0;
}
