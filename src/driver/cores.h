// The cores a run may use: those of the process's affinity mask, fewer
// where a control group's CPU quota allows less time than they give.
#pragma once

#include <string_view>

namespace helpc {

// At least 1.
unsigned UsableCores();

// The cores a quota allows: a cgroup v2 "cpu.max" line ("QUOTA PERIOD" or
// "max PERIOD"), rounded up; 0 when it sets no limit or cannot be read.
unsigned CoresOfQuota(std::string_view cpu_max);

}  // namespace helpc
