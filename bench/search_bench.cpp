// Times a search across every page of a help file, two ways: page by page
// through the display model (each page made, then searched), and by the
// reader's search across pages (SearchPages), which reads the stored bytes
// once. Prints the matches each found (they must agree), the time, and the
// speed over the bytes of the bodies.
//
//   helpc_bench_search FILE WORDS [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "read/contents.h"
#include "read/page.h"
#include "read/page_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: helpc_bench_search FILE WORDS [RUNS]\n");
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::string problem;
  const auto h = helpc::read::OpenHelpContents(argv[1], problem);
  if (!h) {
    std::fprintf(stderr, "helpc_bench_search: %s\n", problem.c_str());
    return 1;
  }
  const auto words = helpc::read::SearchWordsOf(argv[2]);
  if (!words) {
    std::fprintf(stderr, "helpc_bench_search: the words are not UTF-8\n");
    return 2;
  }
  std::uint64_t body_bytes = 0;
  for (const auto& s : h->File.Sections) body_bytes += s.BodyRead ? s.Entry.BodySize : 0;
  const double mb = static_cast<double>(body_bytes) / 1e6;
  std::printf("%zu sections, %.1f MB of bodies, words \"%s\"\n", h->Sections.size(), mb, argv[2]);

  Clock::time_point start = Clock::now();
  std::size_t page_matches = 0;
  for (std::size_t n = 0; n < h->Sections.size(); ++n) {
    page_matches += helpc::read::SearchPage(helpc::read::SectionPage(*h, n), *words).size();
  }
  double t = Seconds(start);
  std::printf("page by page:   %8zu matches  %8.3f s  %8.1f MB/s\n", page_matches, t, mb / t);

  const helpc::read::SearchWords prepared(*words);
  double best = 1e9;
  std::size_t matches = 0;
  for (int r = 0; r < runs; ++r) {
    start = Clock::now();
    matches = 0;
    helpc::read::SearchCursor cursor = helpc::read::StartSearch({0, 0, 0}, true, false);
    helpc::read::SearchHit hit;
    helpc::read::SearchMemo memo;
    while (helpc::read::SearchPages(*h, prepared, cursor, helpc::read::kNoSearchBound, hit, &memo) ==
           helpc::read::SearchOutcome::kFound) {
      ++matches;
      cursor = helpc::read::StartSearch({hit.Section, hit.Match.Line, hit.Match.From + 1}, true, false);
    }
    t = Seconds(start);
    if (t < best) best = t;
  }
  std::printf("across pages:   %8zu matches  %8.3f s  %8.1f MB/s (best of %d)\n", matches, best, mb / best, runs);

  // One bounded call, as an application's loop makes it.
  constexpr std::uint64_t kBound = 16u << 20;
  helpc::read::SearchCursor cursor = helpc::read::StartSearch({0, 0, 0}, true, true);
  helpc::read::SearchHit hit;
  start = Clock::now();
  const auto outcome = helpc::read::SearchPages(*h, prepared, cursor, kBound, hit);
  t = Seconds(start);
  std::printf("one call bounded by %u MiB: %s after %.1f ms\n", static_cast<unsigned>(kBound >> 20),
              outcome == helpc::read::SearchOutcome::kPaused  ? "paused"
              : outcome == helpc::read::SearchOutcome::kFound ? "found"
                                                              : "not found",
              t * 1e3);
  return matches == page_matches ? 0 : 1;
}
