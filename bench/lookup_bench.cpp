// One section lookup among 4000 registered names, beside two bare loops
// that do less than any lookup can: one over a plain layout of the same
// names ({length, first byte} per name) that only reads each length and
// leading byte once, and one that compares the 4000 16-bit keys of the
// registry with a key, 16 to one AVX2 compare, and folds the results into
// one flag (the reference of the lookup's target). The lookup is linear by
// design; its cost per name must stay close to that of the bare loops.
//
// Two sets of names: 4000 names of 80 characters that share a 74-character
// prefix (and so have equal lengths and leading bytes), and 4000 names that
// differ early and in length. For each set, a hit on the last registered
// name (the whole table is walked) and a miss.
//
// After the Google Benchmark table the program prints, per case, the time
// of one lookup, the time of the bare loop and their ratio (medians when
// run with --benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compile/registry.h"
#include "ground/text.h"
#include "ground/records.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define HELPC_BENCH_AVX2 1
#include <immintrin.h>
#endif

namespace {

using helpc::kMaxSections;
using helpc::Text;

struct PlainName {
  unsigned char Length;
  unsigned char First;
};

struct NameSet {
  std::unique_ptr<helpc::SectionNames> Names = std::make_unique<helpc::SectionNames>();
  std::vector<PlainName> Plain;
  Text Last;  // the name of section 3999
  Text Miss;  // a name of the same shape that is not registered
};

std::string Number(int k) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", k);
  return digits;
}

std::string SharedName(int k) {
  // 74 characters of prefix, then a number and a fixed tail: 80 in all.
  std::string prefix = "THE REFERENCE MANUAL OF THE HELP COMPILER, THE CHAPTER ON THE SOURCE LINES";
  prefix.resize(74, '.');
  return prefix + Number(k) + " A";
}

std::string DistinctName(int k) {
  static const char* const kHeads[] = {"EDITOR", "KEYS", "PRINTING THE FILE", "A", "WINDOW MENU", "ZOOM",
                                       "COLOURS AND THE PALETTE", "QUIT"};
  return std::string(kHeads[k % 8]) + " " + std::to_string(k * 7919 % 100000);
}

NameSet MakeSet(std::string (*make)(int)) {
  NameSet s;
  for (int k = 0; k < kMaxSections; ++k) {
    const Text t(make(k));
    helpc::StoreSectionName(*s.Names, k, t);
    s.Plain.push_back({static_cast<unsigned char>(t.Count), t.Chars[0]});
  }
  s.Last = Text(make(kMaxSections - 1));
  s.Miss = Text(make(kMaxSections));  // one past the last: never registered
  return s;
}

const NameSet& Shared() {
  static const NameSet s = MakeSet(SharedName);
  return s;
}
const NameSet& Distinct() {
  static const NameSet s = MakeSet(DistinctName);
  return s;
}

void Lookup(benchmark::State& state, const NameSet& set, const Text& name, int expect) {
  const int last = kMaxSections - 1;
  for (auto _ : state) {
    // The name is reached through a pointer the compiler cannot see through
    // (no copy of the 255-byte text is timed with the lookup).
    const Text* query = &name;
    benchmark::DoNotOptimize(query);
    const int found = helpc::FindSection(*set.Names, last, *query);
    benchmark::DoNotOptimize(found);
    if (found != expect) state.SkipWithError("lookup found the wrong section");
  }
}

// Reads every length and leading byte once and compares them with those of
// the name sought: the least that a lookup over this layout can do.
void BareLoop(benchmark::State& state, const NameSet& set, const Text& name) {
  const PlainName* p = set.Plain.data();
  const int count = static_cast<int>(set.Plain.size());
  for (auto _ : state) {
    Text query = name;
    benchmark::DoNotOptimize(query);
    const unsigned char length = static_cast<unsigned char>(query.Count);
    const unsigned char first = query.Chars[0];
    int equal = 0;
    for (int i = 0; i < count; ++i) equal += (p[i].Length == length) & (p[i].First == first);
    benchmark::DoNotOptimize(equal);
  }
}

#ifdef HELPC_BENCH_AVX2
// The keys of all 4000 names compared with `key`, 16 to one compare, the
// results folded into one flag: no hash, no name bytes, no branch. Four
// flags, folded at the end, so that the compares do not wait for each
// other's results (one flag made a chain of ORs whose latency, not the
// loads, set the time, and which moved with the placement of the loop).
__attribute__((target("avx2"))) bool AnyKeyAvx2(const std::uint16_t* keys, std::uint16_t key) {
  const __m256i want = _mm256_set1_epi16(static_cast<short>(key));
  __m256i a = _mm256_setzero_si256();
  __m256i b = a;
  __m256i c = a;
  __m256i d = a;
  const auto* v = reinterpret_cast<const __m256i*>(keys);
  static_assert(kMaxSections % 16 == 0);
  constexpr int kVectors = kMaxSections / 16;
  int i = 0;
  for (; i + 4 <= kVectors; i += 4) {
    a = _mm256_or_si256(a, _mm256_cmpeq_epi16(_mm256_loadu_si256(v + i), want));
    b = _mm256_or_si256(b, _mm256_cmpeq_epi16(_mm256_loadu_si256(v + i + 1), want));
    c = _mm256_or_si256(c, _mm256_cmpeq_epi16(_mm256_loadu_si256(v + i + 2), want));
    d = _mm256_or_si256(d, _mm256_cmpeq_epi16(_mm256_loadu_si256(v + i + 3), want));
  }
  for (; i < kVectors; ++i) a = _mm256_or_si256(a, _mm256_cmpeq_epi16(_mm256_loadu_si256(v + i), want));
  const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
  return _mm256_testz_si256(any, any) == 0;
}
#endif

void BareAvx2(benchmark::State& state, const NameSet& set) {
#ifdef HELPC_BENCH_AVX2
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  for (auto _ : state) {
    std::uint16_t key = 0x1234;
    benchmark::DoNotOptimize(key);
    const bool any = AnyKeyAvx2(set.Names->Key, key);
    benchmark::DoNotOptimize(any);
  }
#else
  state.SkipWithError("no AVX2 in this build");
#endif
}

void BM_FindSection_Shared_HitLast(benchmark::State& s) { Lookup(s, Shared(), Shared().Last, kMaxSections - 1); }
void BM_FindSection_Shared_Miss(benchmark::State& s) { Lookup(s, Shared(), Shared().Miss, -1); }
void BM_FindSection_Distinct_HitLast(benchmark::State& s) {
  Lookup(s, Distinct(), Distinct().Last, kMaxSections - 1);
}
void BM_FindSection_Distinct_Miss(benchmark::State& s) { Lookup(s, Distinct(), Distinct().Miss, -1); }
void BM_BareLoop_Shared(benchmark::State& s) { BareLoop(s, Shared(), Shared().Last); }
void BM_BareLoop_Distinct(benchmark::State& s) { BareLoop(s, Distinct(), Distinct().Last); }

void BM_BareAvx2_Shared(benchmark::State& s) { BareAvx2(s, Shared()); }
void BM_BareAvx2_Distinct(benchmark::State& s) { BareAvx2(s, Distinct()); }

BENCHMARK(BM_BareAvx2_Shared);
BENCHMARK(BM_BareAvx2_Distinct);
BENCHMARK(BM_BareLoop_Shared);
BENCHMARK(BM_FindSection_Shared_HitLast);
BENCHMARK(BM_FindSection_Shared_Miss);
BENCHMARK(BM_BareLoop_Distinct);
BENCHMARK(BM_FindSection_Distinct_HitLast);
BENCHMARK(BM_FindSection_Distinct_Miss);

// Keeps the real time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median is kept, otherwise the one run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        Ns[name] = r.GetAdjustedRealTime();  // in the default unit, ns
        Median.insert(name);
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && Median.count(name) == 0) {
        Ns[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Ns;
  std::set<std::string> Median;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-20s %10s %10s %8s %10s %8s\n", "case", "lookup ns", "bare ns", "ratio", "avx2 ns", "ratio");
  const char* const kCases[][2] = {{"Shared_HitLast", "Shared"},
                                   {"Shared_Miss", "Shared"},
                                   {"Distinct_HitLast", "Distinct"},
                                   {"Distinct_Miss", "Distinct"}};
  for (const auto& c : kCases) {
    const std::string lookup = std::string("BM_FindSection_") + c[0];
    const std::string bare = std::string("BM_BareLoop_") + c[1];
    const std::string avx2 = std::string("BM_BareAvx2_") + c[1];
    if (reporter.Ns.count(lookup) == 0 || reporter.Ns.count(bare) == 0) continue;
    const double l = reporter.Ns[lookup];
    const double b = reporter.Ns[bare];
    std::printf("%-20s %10.1f %10.1f %8.2f", c[0], l, b, l / b);
    if (reporter.Ns.count(avx2) != 0) {
      std::printf(" %10.1f %8.2f", reporter.Ns[avx2], l / reporter.Ns[avx2]);
    } else {
      std::printf(" %10s %8s", "-", "-");
    }
    std::printf("\n");
  }
  std::printf("key scan of the lookup: %s\n", helpc::KeyScanUsesAvx2() ? "AVX2" : "portable");
  return 0;
}
