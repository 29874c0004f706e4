/*
 * Checks the quota arithmetic on fixed lines and, on Linux, that the core count follows an
 * affinity mask narrowed by the test itself.
 */
#include "driver/cores.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace helpc {
namespace {

TEST(Cores, QuotaLines) {
  struct Case {
    const char* Line;
    unsigned Cores;
  };
  // Covers exact and rounded-up quotas, the cap of 4096, and lines that must give 0: no limit, a
  // missing period, a zero on either side, stray characters.
  const Case cases[] = {
      {"max 100000", 0},        {"200000 100000", 2}, {"150000 100000", 2}, {"50000 100000", 1},
      {"100000 100000", 1},     {"", 0},              {"max", 0},           {"abc 100000", 0},
      {"100000 0", 0},          {"0 100000", 0},      {"100000 100000x", 0}, {"800000000 1000", 4096},
  };
  for (const Case& c : cases) EXPECT_EQ(CoresOfQuota(c.Line), c.Cores) << '"' << c.Line << '"';
}

#ifdef __linux__
// The affinity mask counts, not the machine's cores.
TEST(Cores, FollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const unsigned before = UsableCores();
  // Not an equality, since a CPU quota may allow fewer cores than the mask.
  EXPECT_LE(before, static_cast<unsigned>(CPU_COUNT(&all)));
  for (int want = 1; want <= 2 && want <= CPU_COUNT(&all); ++want) {
    cpu_set_t some;
    CPU_ZERO(&some);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < want; ++cpu) {
      // Picks only from the cores allowed at the start.
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(want));
  }
  // The narrowed mask would outlast this test, so the first one is put back.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCores(), before);
}
#endif

}  // namespace
}  // namespace helpc
