/*
 * Works out how many cores the process may use. UsableCores starts from the affinity mask and, on
 * Linux, lowers the count to the tightest CPU quota that QuotaCores finds in the control group
 * files. Throughout, 0 stands for "no limit or not known", so each step can fall through to the
 * next; only the final result is raised to at least 1.
 */
#include "driver/cores.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace helpc {

namespace {

#ifdef __linux__

// The first line of a small file, without its line end; empty when it
// cannot be read.
std::string FirstLine(const std::string& path) {
  std::string line;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return line;
  char buffer[512];
  if (std::fgets(buffer, sizeof buffer, f) != nullptr) line = buffer;
  std::fclose(f);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Sets ok only when the whole text is one decimal number in range. Signs, blanks and trailing
// characters are refused, so "max", "-1" and "100000x" all fail, as does an empty text.
unsigned long long Number(std::string_view s, bool& ok) {
  unsigned long long n = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  ok = error == std::errc() && end == s.data() + s.size();
  return n;
}

// The tightest quota on the way from the process's cgroup (v2) up to the
// root; 0 when none is set.
unsigned QuotaCores() {
  std::string path;
  {
    // "0::/the/group" in a unified hierarchy.
    std::FILE* f = std::fopen("/proc/self/cgroup", "rb");
    if (f == nullptr) return 0;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
      std::string_view line(buffer);
      // Lines of v1 controllers carry other prefixes and are passed over; without a "0::" line the
      // path stays empty and only the root is looked at.
      if (line.substr(0, 3) != "0::") continue;
      line.remove_prefix(3);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      path = std::string(line);
    }
    std::fclose(f);
  }
  unsigned least = 0;
  // A group is also bound by the quotas of the groups above it, so every level is read. For "/a/b"
  // the loop reads the files of "/a/b", "/a" and then the root with an empty path, which ends it.
  for (;;) {
    const unsigned n = CoresOfQuota(FirstLine("/sys/fs/cgroup" + path + "/cpu.max"));
    if (n != 0 && (least == 0 || n < least)) least = n;
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) break;
    path.resize(slash);
  }
  if (least != 0) return least;
  // cgroup v1: the cpu controller's own files.
  bool ok_quota = false, ok_period = false;
  const std::string quota_text = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  const std::string period_text = FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  const unsigned long long quota = Number(quota_text, ok_quota);
  const unsigned long long period = Number(period_text, ok_period);
  // In v1 a quota of -1 means no limit; Number refuses the sign, so it ends here as 0.
  if (!ok_quota || !ok_period || period == 0 || quota == 0) return 0;
  return static_cast<unsigned>((quota + period - 1) / period);
}

#endif

}  // namespace

// Rounds up so that part of a core counts as one: "150000 100000" gives (150000 + 99999) / 100000
// = 2. A "max" quota is not a number and so yields 0, no limit.
unsigned CoresOfQuota(std::string_view cpu_max) {
#ifdef __linux__
  const std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return 0;
  bool ok_quota = false, ok_period = false;
  const unsigned long long quota = Number(cpu_max.substr(0, blank), ok_quota);
  const unsigned long long period = Number(cpu_max.substr(blank + 1), ok_period);
  if (!ok_quota || !ok_period || period == 0 || quota == 0) return 0;
  const unsigned long long cores = (quota + period - 1) / period;
  // The cap also keeps the cast in range: "800000000 1000" comes to 800000 cores and returns 4096.
  return cores > 4096 ? 4096 : static_cast<unsigned>(cores);
#else
  (void)cpu_max;
  return 0;
#endif
}

unsigned UsableCores() {
  unsigned cores = 0;
#ifdef _WIN32
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    // m &= m - 1 clears the lowest set bit, so the loop runs once for each allowed core: binary
    // 1011 counts 3.
    for (DWORD_PTR m = process; m != 0; m &= m - 1) ++cores;
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = static_cast<unsigned>(CPU_COUNT(&set));
  const unsigned quota = QuotaCores();
  // A quota can only lower the count of the mask, never raise it; it stands alone when the mask
  // could not be read.
  if (quota != 0 && (cores == 0 || quota < cores)) cores = quota;
#endif
  // hardware_concurrency may itself return 0 when it cannot tell, hence the last fallback to 1.
  if (cores == 0) cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace helpc
