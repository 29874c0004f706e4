// The two passes of one compile timed apart, in-process, for each count of
// threads that pass 2 builds its lines on:
//   helpc_bench_passes SOURCE HELP RUNS THREADS...
// prints, for each count, the medians over RUNS compiles of pass 1 and of
// pass 2 (pass 2 with the tables written), in milliseconds, and pass 2's
// speed-up over the first count. The counts take turns run by run, so
// that a drift of the machine's speed touches all of them alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile/help_file.h"
#include "compile/session.h"
#include "compile/state.h"
#include "compile/writer.h"
#include "ground/diagnostics.h"
#include "ground/file_system.h"
#include "scan/line_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One compile; false when it was not clean.
bool Compile(const char* source, const char* help, int threads, double& pass1, double& pass2) {
  helpc::FileSystem& files = helpc::PlatformFiles();
  helpc::DiscardSink sink;
  helpc::CompileSession session(sink);
  helpc::Compiler& c = session.State();
  session.UseThreads(threads);
  std::FILE* in = files.OpenForReading(source);
  if (in == nullptr) return false;
  helpc::AttachSource(c.Source, in, source);
  bool created = false;
  const int fd = files.OpenForWriting(help, created);
  helpc::FileIdentity identity;
  if (fd < 0 || !files.Identify(fd, identity)) return false;
  helpc::AttachHelpFile(c.Help, files, fd, help, help, identity);
  helpc::StartEmptying(c.Help);
  const Clock::time_point start = Clock::now();
  session.RunPass1();
  helpc::FinishEmptying(c.Help);
  const Clock::time_point between = Clock::now();
  if (c.Scan.ErrorSeen) return false;
  helpc::CloseSource(c.Source);
  helpc::ReattachSource(c.Source, files.OpenForReading(source));
  session.RunPass2();
  if (c.Scan.ErrorSeen) return false;
  helpc::WriteTables(c);
  pass1 = Ms(between - start);
  pass2 = Ms(Clock::now() - between);
  helpc::CloseSource(c.Source);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: helpc_bench_passes SOURCE HELP RUNS THREADS...\n");
    return 2;
  }
  const int runs = std::atoi(argv[3]);
  std::vector<int> counts;
  for (int k = 4; k < argc; ++k) counts.push_back(std::atoi(argv[k]));
  std::vector<std::vector<double>> first(counts.size()), second(counts.size());
  try {
    for (int r = 0; r < runs; ++r) {
      for (std::size_t k = 0; k < counts.size(); ++k) {
        double p1 = 0, p2 = 0;
        if (!Compile(argv[1], argv[2], counts[k], p1, p2)) {
          std::fprintf(stderr, "%s does not compile cleanly\n", argv[1]);
          return 1;
        }
        first[k].push_back(p1);
        second[k].push_back(p2);
      }
    }
  } catch (const helpc::UncheckedFailure& f) {
    std::fprintf(stderr, "%s\n", f.What.c_str());
    return 1;
  } catch (const helpc::FatalError&) {
    std::fprintf(stderr, "a fatal error\n");
    return 1;
  }
  std::printf("threads   pass 1 ms   pass 2 ms   pass 2 speed-up\n");
  const double base = Median(second[0]);
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const double p2 = Median(second[k]);
    std::printf("%7d %11.1f %11.1f %17.2f\n", counts[k], Median(first[k]), p2, base / p2);
  }
  return 0;
}
